#pragma once
// Chooses the item of a popup by its text, as the popup's menu would: the
// combo box's current index set, then its activation sent (the popup's own
// handling runs). The test fails when no item has that text.
#include "framework/Controls.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <string>

namespace vorltest {

inline void ChoosePopupItemByText(TPopup* popup, const std::string& wanted)
{
    ASSERT_NE(popup, nullptr);
    for (short item = 1; item <= popup->GetNumberOfItems(); ++item) {
        CStr255_AC text;
        popup->GetItemText(item, text);
        if (std::string(text.Bytes()) != wanted)
            continue;
        auto* combo = qobject_cast<QComboBox*>(popup->GetWidget());
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(item - 1);
        emit combo->activated(item - 1);
        return;
    }
    FAIL() << "no item " << wanted;
}

} // namespace vorltest
