/*
 * Turns catalogue service replies into outcomes and category records for the worker templates.
 * Answered sorts each reply into one of three kinds. A refusal carries the service's message and
 * code. An unreadable reply is logged with its body and given the worker's fixed text. A success
 * carries the deciphered list text. RequestCategories then parses that text into heap CategoryInfo
 * records held by a CategoryListPtr, whose deleter frees each record and then the list.
 */
#include "services/CatalogueWorkers.h"

#include "services/SessionData.h"
#include "services/ShownText.h"
#include "services/TextConvert.h"
#include "services/WriteLogFile.h"

#include <stdexcept>

void CategoryListDelete::operator()(CategoryList* list) const
{
    // The list holds owning raw pointers, so each record is deleted before the vector itself.
    for (CategoryInfo* record : *list)
        delete record;
    delete list;
}

namespace {
// A null element reads as an object without members; anything else that is no
// object makes the member reads throw.
CategoryInfo ReadCategory(const Json::Value& element)
{
    CategoryInfo record;
    record.category_id = Utf8ToWide(JsonMemberText(element, "category_id"));
    // Only the name and server go through ShownText; the picture addresses stay in UTF-8 as sent.
    record.name = ShownText(Utf8ToWide(JsonMemberText(element, "name")));
    record.server = ShownText(Utf8ToWide(JsonMemberText(element, "server")));
    record.icon = JsonMemberText(element, "icon");
    record.big_icon = JsonMemberText(element, "big_icon");
    record.slide_url = JsonMemberText(element, "slide_url");
    record.slide_target_url = JsonMemberText(element, "slide_target_url");
    record.logo = JsonMemberText(element, "logo");
    record.bg_img = JsonMemberText(element, "bg_img");
    return record;
}

CatalogueOutcome Unreadable(const std::string& body, const wchar_t* failureText)
{
    WRITE_LOG(Utf8ToWide(body).c_str());
    CatalogueOutcome outcome;
    outcome.message = failureText;
    return outcome;
}

CatalogueOutcome Refused(const ServiceAnswer& answer)
{
    CatalogueOutcome outcome;
    outcome.kind = CatalogueOutcome::Kind::kRefused;
    outcome.message = Utf8ToWide(answer.message);
    outcome.code = answer.code;
    return outcome;
}

CatalogueOutcome Succeeded(std::string listText)
{
    CatalogueOutcome outcome;
    outcome.kind = CatalogueOutcome::Kind::kSuccess;
    outcome.listText = std::move(listText);
    return outcome;
}

CatalogueOutcome Answered(const ServiceAnswer& answer, const wchar_t* failureText)
{
    // A failure answer becomes a refusal; an answer that is neither a failure nor a success counts
    // as unreadable.
    if (answer.Failed())
        return Refused(answer);
    if (!answer.Succeeded())
        return Unreadable(answer.body, failureText);
    return Succeeded(answer.result);
}
}  // namespace

CategoryListPtr ParseCategoryList(const std::string& listText)
{
    Json::Value root;
    // Text that is not JSON gives null; a list too long throws, like an element of the wrong kind.
    switch (ParseJsonList(listText, root)) {
    case ListText::kNotJson:
        return nullptr;
    case ListText::kTooLong:
        throw std::runtime_error("a category list longer than the client reads");
    case ListText::kRead:
        break;
    }
    CategoryListPtr list(new CategoryList);
    // A scalar root parses but yields an empty list rather than null.
    if (!root.isArray() && !root.isObject())
        return list;
    // For an object root this walks the member values.
    for (const Json::Value& element : root)
        list->push_back(new CategoryInfo(ReadCategory(element)));
    return list;
}

OwnCategories ReadOwnCategories(const std::string& listText)
{
    OwnCategories own;
    // An empty text has its own reading, distinct from an unreadable one.
    if (listText.empty()) {
        own.reading = ListReading::kEmpty;
        return own;
    }
    try {
        own.categories = ParseCategoryList(listText);
    } catch (const std::runtime_error&) {
        return own;
    }
    // A null list, from text that is not JSON, also leaves the reading kUnreadable.
    if (own.categories)
        own.reading = ListReading::kRead;
    return own;
}

CatalogueOutcome RequestListText(const char* path, const RequestParams& params, const wchar_t* failureText)
{
    return Answered(CallService(path, params, RetryLog::kWrite, ResultData::kDecipher), failureText);
}

CatalogueOutcome RequestCategories(const char* path, const RequestParams& params, const wchar_t* failureText)
{
    const ServiceAnswer answer = CallService(path, params, RetryLog::kWrite, ResultData::kDecipher);
    CatalogueOutcome outcome = Answered(answer, failureText);
    if (outcome.kind != CatalogueOutcome::Kind::kSuccess)
        return outcome;
    try {
        outcome.categories = ParseCategoryList(outcome.listText);
    } catch (...) {
        return Unreadable(answer.body, failureText);
    }
    if (!outcome.categories)
        outcome.kind = CatalogueOutcome::Kind::kSilent;
    return outcome;
}

CatalogueOutcome RequestAddOwnCategory(const std::wstring& categoryId, const std::string& token,
                                       const wchar_t* failureText)
{
    // The token comes with the request, not from the current session, so the add speaks for the
    // session that asked; the reply's data is not deciphered.
    const RequestParams params = {TextParam("category_id", categoryId), TextParam("token", token), TimestampParam()};
    return Answered(CallService("/Box/Game/addOwnerGamesCategory", params, RetryLog::kWrite, ResultData::kIgnore),
                    failureText);
}
