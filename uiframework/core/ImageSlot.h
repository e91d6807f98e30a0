#pragma once
// An image attribute that most controls of a kind never set (a button's
// pushed, focused or disabled picture, an option's selected one): a null
// pointer until the first text arrives, so that the rows of a long list pay
// for the pictures they show and not for every state they could show.

#include <windows.h>

#include <memory>

#include "core/ImageDrawInfo.h"

namespace CalUI {

class ImageSlot
{
public:
    // Null while no text was ever given.
    ImageDrawInfo* Get() const { return m_record.get(); }
    // Whether a record is wanted for `text`: any text once there is one,
    // else only a text that is not empty.
    bool Takes(LPCWSTR text) const { return m_record != nullptr || (text != nullptr && text[0] != L'\0'); }
    ImageDrawInfo& Make()
    {
        if (m_record == nullptr)
            m_record = std::make_unique<ImageDrawInfo>();
        return *m_record;
    }

private:
    std::unique_ptr<ImageDrawInfo> m_record;
};

}  // namespace CalUI
