// Names that the service gives its pictures are only names: in the signed-in
// main window of the test's own process, rows whose icon URLs carry draw
// settings, other files or resources in their file names show the service's
// picture as it is, and the window goes on answering while they come and are
// drawn.

#include "MainWndRowsFixture.h"
#include "RefService.h"

#include "AnswerWatch.h"
#include "PngBuilder.h"
#include "controls/OptionUI.h"
#include "core/ImageDrawInfo.h"
#include "services/BuildSettings.h"
#include "services/Md5A.h"
#include "services/UrlEncoding.h"

namespace {

const std::string kBase = std::string("https://") + CALVERIN_API_HOST;

// 30 x 30, its left half one colour and its right half another: a picture
// drawn from one of its pixels, or not at all, shows otherwise. The tag, in a
// text chunk that the decoder skips, gives each its own digest.
constexpr uint32_t kLeftRgba = 0x3070C0FFu;
constexpr uint32_t kRightRgba = 0xE0A020FFu;
constexpr DWORD kLeftPixel = 0xFF3070C0u;
constexpr DWORD kRightPixel = 0xFFE0A020u;

std::string TwoColourPicture(const std::string& tag)
{
    std::vector<uint32_t> pixels(30 * 30);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 30 < 15 ? kLeftRgba : kRightRgba;
    PngBuilder png;
    png.Header(30, 30)
        .Chunk("tEXt", "Comment" + std::string(1, '\0') + tag)
        .ImageData(RgbaScanlines(30, 30, pixels.data()))
        .End();
    return png.Bytes();
}

std::string IconEntry(const char* idKey, const std::wstring& name, const std::string& icon)
{
    return "{\"" + std::string(idKey) + "\":\"7\",\"type\":1,\"name\":\"" + Utf8(name) +
           "\",\"size\":\"0\",\"file_url\":\"https://127.0.0.1/p.zip\",\"file_url_type\":\"0\",\"icon\":\"" + icon +
           "\"}";
}

class MainWndServiceNamesTest : public MainWndRows
{
protected:
    static void SetUpTestSuite() { UseSkin(BuildTreePath(L"client\\skin\\client.zip")); }

    // The window's own pixel at the point, as drawn last; 0 when it has none.
    DWORD PixelAt(POINT at)
    {
        CWindowManagerUI& manager = *mainWnd.FindControl(L"jiasuqi_list")->GetManager();
        const DWORD* pixels = manager.GetOffscreenPixels();
        const SIZE size = manager.GetOffscreenSize();
        if (pixels == nullptr || at.x < 0 || at.y < 0 || at.x >= size.cx || at.y >= size.cy)
            return 0;
        return pixels[(size.cy - 1 - at.y) * size.cx + at.x];
    }

    // The picture that the image attribute names is in the window's table.
    bool Drawn(const CUIString& attribute)
    {
        ImageDrawInfo record;
        record.attributeText = attribute;
        record.Parse();
        CWindowManagerUI& manager = *mainWnd.FindControl(L"jiasuqi_list")->GetManager();
        return manager.GetReadyImage(record.imageName, ReadyImageKind::kStill) != nullptr ||
               manager.GetImage(record.imageName) != nullptr;
    }
};

}  // namespace

// The accelerators' and plug-ins' icons are fetched path-encoded, so the
// service's name reaches the cache whole. The picture comes under the name
// the program makes from its digest and format; draw settings in the name
// (a destination far outside the row, a one-pixel source tiled over it, on
// which the window spent seconds at every paint), another file or a resource
// of the program change nothing of what is drawn. The bound is far above an
// answer's usual time and far below what drawing the tiles took.
TEST_F(MainWndServiceNamesTest, IconNamesCarryingDrawSettingsOrOtherFilesShowTheServicesPictureAndTheWindowAnswers)
{
    constexpr DWORD kAnswerBoundMs = 3000;
    struct Case
    {
        const char* what;
        const wchar_t* list;
        std::string tail;  // of the picture's name, after its digest
    };
    const Case cases[] = {
        {"an accelerator icon with draw settings", L"jiasuqi_list",
         ".a='b' dest='-30000,-30000,30,30' source='0,0,1,1' xtiled='true' ytiled='true'.png"},
        {"an accelerator icon naming a file", L"jiasuqi_list", ".a='b' file='bk.png' c='.png"},
        {"an accelerator icon naming a resource", L"jiasuqi_list", ".a='b' res='103' restype='ICON' c='.png"},
        {"a plug-in icon with draw settings", L"plugin_list",
         ".a='b' dest='-30000,-30000,30,30' source='0,0,1,1' xtiled='true' ytiled='true'.png"},
    };
    struct Seen
    {
        std::wstring image;
        DWORD left = 0, right = 0;
    };
    std::vector<Seen> seen(std::size(cases));
    std::vector<std::wstring> cached;
    std::unique_ptr<AnswerWatch> watch;
    std::vector<Step> steps = {
        {[] { return true; }, [&] { watch = std::make_unique<AnswerWatch>(mainWnd.GetWindowHandle()); }}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const bool accelerator = c.list == std::wstring(L"jiasuqi_list");
        const std::string picture = TwoColourPicture(c.what);
        const std::string digest = CMd5A().GetStringMd5(picture);
        cached.push_back(g_appFolder + L"cache\\" + Utf8ToWide(digest) + L".png");
        const std::wstring itemName = L"试验项" + std::to_wstring(i);
        const std::string name = digest + c.tail;
        const std::string list =
            "[" + IconEntry(accelerator ? "software_id" : "plugins_id", itemName, kBase + "/files/" + name) + "]";
        steps.push_back({[] { return true; },
                         [this, accelerator, name, picture, list] {
                             RefService::AddFile(UrlEncode(name), picture);
                             if (accelerator)
                                 QueueJiasuqis(list);
                             else
                                 QueuePlugins(list);
                         }});
        // Its row on its page, and the picture drawn since it came: both
        // halves as they are, or (drawn otherwise) a step that never ends.
        auto icon = [this, &c] { return RowChildOf(Row(c.list, 0), RowChild::kIcon); };
        auto half = [icon](int quarter) {
            const RECT at = icon()->GetPos();
            return POINT{at.left + (at.right - at.left) * quarter / 4, (at.top + at.bottom) / 2};
        };
        steps.push_back({[this, &c, itemName] {
                             return RowCount(c.list) == 1 &&
                                    RowChildOf(Row(c.list, 0), RowChild::kName)->GetText() == itemName.c_str() &&
                                    !RowChildOf(Row(c.list, 0), RowChild::kIcon)->GetBkImage().IsEmpty();
                         },
                         [] {}});
        steps.push_back({[this, &c, icon, half] {
                             mainWnd.FindControl(c.list)->Invalidate();
                             return Drawn(icon()->GetBkImage()) && PixelAt(half(1)) == kLeftPixel;
                         },
                         [this, i, icon, half, &seen] {
                             seen[i] = Seen{icon()->GetBkImage().GetData(), PixelAt(half(1)), PixelAt(half(3))};
                         }});
    }
    Play(std::move(steps));
    const DWORD longest = watch ? watch->Stop() : 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(seen[i].image, cached[i]);
        EXPECT_EQ(seen[i].left, kLeftPixel) << std::hex << seen[i].left;
        EXPECT_EQ(seen[i].right, kRightPixel) << std::hex << seen[i].right;
    }
    EXPECT_LT(longest, kAnswerBoundMs) << "the window did not answer for " << longest << " ms";
}

namespace {

// A program folder whose name holds a quote, which no quoted value of an
// image attribute can hold.
class MainWndQuotedFolderTest : public MainWndServiceNamesTest
{
protected:
    std::wstring ProgramFolder() override
    {
        const std::wstring programs = folder.File(L"O'Brien's games");
        CreateDirectoryW(programs.c_str(), nullptr);
        return programs + L"\\";
    }
};

}  // namespace

// Pictures go to the framework as plain paths, which it takes whole however
// the program's folder is named, and once as a quoted value: the wide
// entries of the user's own categories, whose icon sits at an offset. A
// quote in the folder would end that value early and name no file, so those
// entries show the default icon, while the rows show the service's
// pictures.
TEST_F(MainWndQuotedFolderTest, PicturesOfAProgramFolderWithAQuoteShowOrGiveTheirDefault)
{
    const std::wstring cache = g_appFolder + L"cache\\";
    auto entry = [this] { return static_cast<COptionUI*>(List(L"mygamelist_expand")->GetItemAt(0)); };
    auto nameIn = [](const CUIString& attribute) {
        ImageDrawInfo record;
        record.attributeText = attribute;
        record.Parse();
        return std::wstring(record.imageName.GetData());
    };
    std::wstring rowIcon, wideIcon;
    Play({{[&] { return List(L"mygamelist_expand")->GetCount() > 1 && !entry()->GetForeImage().IsEmpty(); },
           [&] {
               rowIcon = nameIn(RowChildOf(Row(L"jiasuqi_list", 0), RowChild::kIcon)->GetBkImage());
               wideIcon = nameIn(entry()->GetForeImage());
           }}});
    EXPECT_EQ(rowIcon.compare(0, cache.size(), cache), 0) << Utf8(rowIcon);
    EXPECT_EQ(wideIcon, CSessionData::GetDefaultCategoryIcon());
}

// A service's texts are only texts too: a name or detail that holds a
// language token of the skin's kind shows the token itself, on the row and
// in its tooltip, never the language string it would name.
TEST_F(MainWndServiceNamesTest, RowTextsWithLanguageTokensShowAsTheServiceSentThem)
{
    CWindowManagerUI::AddLanguageString(4716, L"皮肤的文字");
    const std::wstring name = L"名%{4716}";
    const std::wstring detail = L"说明%{4716}";
    const std::string entry = "[{\"software_id\":\"7\",\"type\":1,\"name\":\"" + Utf8(name) + "\",\"detail\":\"" +
                              Utf8(detail) +
                              "\",\"size\":\"0\",\"file_url\":\"https://127.0.0.1/p.zip\",\"file_url_type\":\"0\"}]";
    std::wstring shownName, shownDetail, detailTip;
    LanguageTokens tipTokens = LanguageTokens::Replaced;
    Play({{[] { return true; }, [&] { QueueJiasuqis(entry); }},
          {[this] { return RowCount(L"jiasuqi_list") == 1; },
           [&] {
               CControlUI* row = Row(L"jiasuqi_list", 0);
               shownName = RowChildOf(row, RowChild::kName)->GetShownText().GetData();
               CControlUI* detailLabel = RowChildOf(row, RowChild::kDetail);
               shownDetail = detailLabel->GetShownText().GetData();
               detailTip = detailLabel->GetToolTip().GetData();
               tipTokens = detailLabel->GetToolTipTokens();
           }}});
    EXPECT_EQ(shownName, name) << Utf8(shownName);
    EXPECT_EQ(shownDetail, detail) << Utf8(shownDetail);
    EXPECT_EQ(detailTip, detail) << Utf8(detailTip);
    EXPECT_EQ(tipTokens, LanguageTokens::Kept);
}
