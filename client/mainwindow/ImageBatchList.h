#pragma once
// The main window's bookkeeping of the picture batches of one kind (tiles,
// the user's own categories, game, plug-in or accelerator rows). A batch is a
// list of heap records that a worker walks, filling each record's local
// picture paths and reporting it by index; the controls built from the list
// carry the same records as their tags. The list owns its batches and their
// records: a finished batch goes when the next list of its kind is accepted,
// every batch goes with the list (after the window stopped its workers).
//
// A new list of a kind is refused while the newest batch is unfinished, so
// only the newest batch can be unfinished, and only it becomes done; except a
// retired batch, one of a session that has ended: it holds up no list, and
// its worker's last call only lets it go with the next release.
//
// Records that a running task still uses (an accelerator's task works on the
// row's own record) must outlive their batch: the release hands them to a
// retired list, from which they go once nothing uses them any more.
//
// The window's image table keeps every picture it has drawn until it is told
// to let it go: a release names the local pictures of the records it took
// away, so that the window can free those that nothing shows any more.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// Every local picture path of a record: its icon and, for a category, its
// tile picture and the three pictures of its game page.
template <class Record>
std::vector<std::wstring> LocalPicturesOf(const Record& record)
{
    std::vector<std::wstring> paths{record.local_icon};
    if constexpr (requires { record.local_big_icon; })
        paths.insert(paths.end(), {record.local_big_icon, record.local_slide, record.local_logo, record.local_bg});
    return paths;
}

template <class Ref>  // OwnedListRef<Record> or KeyedListRef<Record>
class CImageBatchList
{
public:
    using List = std::remove_pointer_t<decltype(Ref::list)>;
    using Record = std::remove_pointer_t<typename List::value_type>;
    // Whether a running task still uses the record.
    using InUse = std::function<bool(const Record*)>;
    // Told the local picture paths of the records a release took away.
    using PicturesReleased = std::function<void(const std::vector<std::wstring>&)>;

    CImageBatchList() = default;
    CImageBatchList(const CImageBatchList&) = delete;
    CImageBatchList& operator=(const CImageBatchList&) = delete;
    ~CImageBatchList()
    {
        for (Entry& entry : m_entries)
            Free(entry.ref);
    }

    // The newest batch is still waiting for pictures.
    bool IsLoading() const { return !m_entries.empty() && !m_entries.back().ref.done && !m_entries.back().retired; }

    // The session that the unfinished batch was made for has ended: nothing
    // waits for it any more. Its records stay until its worker is through
    // with them.
    void RetireUnfinished()
    {
        for (Entry& entry : m_entries) {
            if (!entry.ref.done)
                entry.retired = true;
        }
    }

    // Frees every finished batch with its records (and its companion); the
    // records in use are kept until a later release finds them unused.
    void ReleaseFinished(const InUse& inUse = nullptr)
    {
        if (inUse)
            std::erase_if(m_retired, [&](const std::unique_ptr<Record>& record) { return !inUse(record.get()); });
        std::vector<std::wstring> pictures;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (!it->ref.done) {
                ++it;
                continue;
            }
            for (Record*& record : *it->ref.list) {
                const std::vector<std::wstring> paths = LocalPicturesOf(*record);
                pictures.insert(pictures.end(), paths.begin(), paths.end());
                if (inUse && inUse(record)) {
                    m_retired.emplace_back(record);
                    record = nullptr;
                }
            }
            Free(it->ref);
            it = m_entries.erase(it);
        }
        if (m_picturesReleased && !pictures.empty())
            m_picturesReleased(pictures);
    }

    void OnPicturesReleased(PicturesReleased released) { m_picturesReleased = std::move(released); }

    // Takes the list over as the newest batch, not done, and gives its entry
    // (a keyed batch's key is the caller's to set). The companion (the
    // worker's parameter where it is not the list itself) lives as long as
    // the batch.
    Ref& Add(List* list, std::shared_ptr<void> companion = nullptr)
    {
        m_entries.push_back(Entry{Ref{}, std::move(companion)});
        m_entries.back().ref.list = list;
        return m_entries.back().ref;
    }

    // The done rule of an image-ready call: true (and the newest batch is
    // done from now on) when the list is the newest batch's and the index is
    // its last record.
    bool FinishIfLast(const List* list, size_t index)
    {
        if (index + 1 != list->size())
            return false;
        for (Entry& entry : m_entries) {
            if (entry.ref.list == list && entry.retired) {
                entry.ref.done = 1;
                return false;
            }
        }
        if (!IsNewest(list))
            return false;
        m_entries.back().ref.done = 1;
        return true;
    }

    // For a batch that no worker will walk (its placement was dropped, its
    // worker could not start): done as if its last record had come.
    void FinishUnwalked(const List* list)
    {
        if (!list->empty())
            FinishIfLast(list, list->size() - 1);
    }

    // For a batch whose worker could not start: nothing will report it.
    void FinishNewest()
    {
        if (!m_entries.empty())
            m_entries.back().ref.done = 1;
    }

    // Whether the list is one of the batches still held.
    bool Contains(const List* list) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.ref.list == list)
                return true;
        }
        return false;
    }

    bool IsNewest(const List* list) const { return !m_entries.empty() && m_entries.back().ref.list == list; }

    // Whether the record belongs to a batch of this list; `done` tells
    // whether that batch is finished.
    bool Holds(const Record* record, bool& done) const
    {
        for (const Entry& entry : m_entries) {
            for (const Record* held : *entry.ref.list) {
                if (held == record) {
                    done = entry.ref.done != 0;
                    return true;
                }
            }
        }
        return false;
    }

    // The newest batch's list; null when there is none.
    const List* Newest() const { return m_entries.empty() ? nullptr : m_entries.back().ref.list; }

private:
    struct Entry
    {
        Ref ref;
        std::shared_ptr<void> companion;
        bool retired = false;
    };

    static void Free(Ref& ref)
    {
        for (Record* record : *ref.list)
            delete record;
        delete ref.list;
        ref.list = nullptr;
    }

    std::deque<Entry> m_entries;
    std::vector<std::unique_ptr<Record>> m_retired;
    PicturesReleased m_picturesReleased;
};
