#pragma once
// What the reference service holds for the driven roads (its demo accounts
// and catalogue, tests/refservice): the two demo users, the request paths
// whose journal entries the roads read, and 星海征途's full client and
// plug-in as the client records them.

// The demo user signed in by a saved token: own categories 星海征途 and Iron
// Harbor, no accelerator account bound.
inline constexpr char kToken[] = "5f0c2a9e7b1d4c38a6e2f9d1b0c7a345";
inline constexpr char kUsername[] = "13800138000";
// The demo user with a password and a bound accelerator account.
inline constexpr wchar_t kMobile[] = L"13900139000";
inline constexpr wchar_t kPassword[] = L"mima5678";

inline constexpr char kSignInPath[] = "/Box/User/login";
inline constexpr char kCategoriesPath[] = "/Box/Game/getGamesCategory";
inline constexpr char kSearchPath[] = "/Box/Game/searchGamesCategory";
inline constexpr char kGamesPath[] = "/Box/Game/getGames";
inline constexpr char kPluginsPath[] = "/Box/Game/getGamesPlugins";
inline constexpr char kSoftwaresPath[] = "/Box/Game/getSoftwares";

// The catalogue's categories, one tile each on the all-games page.
inline constexpr int kDemoCategoryTiles = 4;

// 星海征途's full client: its package as the service serves it, the file it
// is downloaded to, and its section of config.ini; and the section of its
// plug-in, the high-definition textures.
inline constexpr char kXinghaiPackage[] = "/files/packages/xinghai_full.zip";
inline constexpr wchar_t kXinghaiPackageName[] = L"xinghai_full.zip";
inline constexpr wchar_t kXinghaiSection[] = L"game_101";
inline constexpr wchar_t kPluginSection[] = L"plugin_1001";
// The package throttled to this many bytes a second comes in about ten
// seconds (56 KB), time enough to watch it and cancel it part-way.
inline constexpr int kSlowRate = 6000;
