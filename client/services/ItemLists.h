#pragma once
// The three item lists of the web service (games, plug-ins, accelerator
// programs), read from their JSON texts into heap records in list order, on
// the worker that fetched them: the window only builds the rows. Every member
// is read as text; a missing member, null, an array or an object read as the
// empty text, and elements that are no objects are skipped. Each record comes
// with its installed look (CInstalledItems). The texts that rows and boxes
// show (names, servers, versions, descriptions, sizes) are cut as ShownText
// cuts; an install folder name longer than MAX_PATH reads as none.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "services/ItemRecords.h"

// A list of heap records with the records it holds.
template <class Record>
struct RecordListDelete
{
    void operator()(std::deque<Record*>* list) const
    {
        for (Record* record : *list)
            delete record;
        delete list;
    }
};
template <class Record>
using RecordListPtr = std::unique_ptr<std::deque<Record*>, RecordListDelete<Record>>;

// What a list reply's text came to.
enum class ListReading
{
    kEmpty,       // no text at all
    kUnreadable,  // not JSON, or longer than kLongestList
    kRead,        // a root that is no array gives no records
};

template <class Record>
struct ReadItemList
{
    ListReading reading = ListReading::kUnreadable;
    RecordListPtr<Record> records;  // with kRead
    std::vector<bool> installed;    // one for each record
    unsigned profileWrites = 0;     // ProfileWrites() before config.ini was read
};

ReadItemList<GameInfo> ReadGameList(const std::string& listText);
ReadItemList<PluginInfo> ReadPluginList(const std::string& listText);
ReadItemList<JiasuqiInfo> ReadJiasuqiList(const std::string& listText);
