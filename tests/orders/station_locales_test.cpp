// The station's prices under the process's locale (Qt sets the C library's
// locale from LANG): the operator's steps run under the C, German and
// Turkish locales, and every stored, shown and exchanged price is the same.

#include "orders/PointOfSale.h"
#include "orders/SessionPrint.h"
#include "print/PackageWindows.h"

#include "app/ViewClassRegistration.h"
#include "foundation/Fields.h"
#include "prefs/PackageEntries.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/TVORLFileHandler.h"

#include "files/Files.h"
#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "sittings/ImageListTestSupport.h"
#include "support/FixedClock.h"
#include "support/FrameworkResponders.h"
#include "support/OperatorClicks.h"
#include "support/ProcessLocale.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include <QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Plays one sale for each locale and each way of typing the price, and gathers what the operator,
// the customer and the till would see in a Seen. EditPrice must run before CheckOut, because the
// checkout sells the package record that the editor has just stored. The window, the handler and
// the global session records are shared between the runs, so each step closes or empties what it
// used. Every Seen is compared with fixed values first, and the locales are compared with each
// other at the end.
constexpr short kPackage = 1;

// Gives null for a null parent, an unknown id or a view of another type, so callers check one
// result. The array of 5 admits just ids of four characters and their NUL.
template <typename T = TView>
T* Sub(TView* view, const char (&id)[5])
{
    return view ? dynamic_cast<T*>(view->FindSubView(MakeOSType(id))) : nullptr;
}

std::string Shown(TView* view)
{
    CStr255_AC text;
    // The cast of a null view gives null, so a view that was not found skips both branches and is
    // not dereferenced.
    if (auto* titled = dynamic_cast<TTitledControl*>(view))
        titled->GetText(text);
    else if (auto* edit = dynamic_cast<TEditText*>(view))
        edit->GetText(text);
    return std::string(text.Bytes());
}

std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// What the operator's steps leave, to be compared across the locales.
struct Seen {
    std::string typed;       // into the package editor's price field
    // No run expects -1, so a run that stopped before reading the record cannot pass for a stored
    // price.
    float stored { -1 };     // the package's price record
    std::string shownAgain;  // the price field when the editor opens again
    std::string unitPrice;   // the checkout line's price
    std::string subtotal;    // the checkout's totals
    std::string total;
    std::string orderRecord; // the till's order file, its line

    // Compares the float exactly, which holds because 12.5 has an exact binary form.
    bool operator==(const Seen&) const = default;
};

// GoogleTest uses this to print both sides when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "typed " << s.typed << ": stored " << s.stored << ", shown again \"" << s.shownAgain
               << "\", line \"" << s.unitPrice << "\", subtotal \"" << s.subtotal << "\", total \"" << s.total
               << "\", order \"" << s.orderRecord << "\"";
}

class StationLocales : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        RegisterMacAppClasses();
        application = std::make_unique<TApplication>();
        application->Start(); // keys reach the target
        ASSERT_TRUE(LoadMenus());
        fSavedPackage = getMyPreviewPrefs()->currentPackage;
        const std::string sitting = vorltest::TestRoot() + "/Sitting";
        fs::create_directories(sitting);
        fScope = std::make_unique<imagelisttest::CurrentHandlerScope>(handler);
        vorltest::WriteFileBytes(sitting + "/1234_0001.jpg", { 0xFF, 0xD8, 0xFF, 0xD9 });
        FSSpec file {};
        ASSERT_EQ(PathToFSSpec(sitting + "/1234_0001.jpg", &file), noErr);
        // This image becomes item 1 at the checkout, and its file name comes back in the till's
        // order line.
        handler.AddFileToList(file);
        setBravoluxVariables(false, 0);
    }
    void TearDown() override
    {
        // Goes first: after a failed assertion in EditPrice the responder still holds references
        // to locals of a call that has ended.
        SetModalResponder(nullptr);
        // Set only when EditPrice returned early, since it clears the pointer after closing the
        // window itself.
        if (packages)
            packages->Close();
        checkout.reset();
        getMyPreviewPrefs()->currentPackage = fSavedPackage;
        fScope.reset();
        application.reset();
    }

    // The operator opens the package window, edits package 1, types `typed`
    // into its price and presses OK; then opens the editor again and reads
    // the price it shows.
    void EditPrice(const std::string& typed, Seen& seen)
    {
        // The name and the code are Pascal strings, a length byte and then the text: 8 and
        // "Portrait", 5 and "12345". The price starts at 0 in each run, so a 12.50 left by the run
        // before cannot pass for the one typed now.
        tPrintPackage package {};
        package.packageName[0] = 8;
        std::memcpy(package.packageName + 1, "Portrait", 8);
        package.pluCode[0] = 5;
        std::memcpy(package.pluCode + 1, "12345", 5);
        ASSERT_TRUE(writePackage(&package, kPackage, true));
        packages = dynamic_cast<TPackageWindow*>(NewTemplateWindow(1380, nullptr));
        ASSERT_NE(packages, nullptr);
        packages->Open();
        auto* list = Sub<TPackageListView>(packages, "pack");
        ASSERT_NE(list, nullptr);
        const CLongRect_AC cell = list->GetCellRect(GridCell { kPackage, 1 });
        // The click in the middle of the cell selects package 1, which the "cpde" button then
        // edits.
        ASSERT_TRUE(vorltest::ClickView(list, CLongPoint_AC((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2)));

        // Set before the button is clicked, because the editor is opened and answered within that
        // click.
        SetModalResponder([&](TWindow* editor) -> IDType {
            auto* price = Sub<TFloatText>(editor, "pric");
            auto* edit = price ? qobject_cast<QLineEdit*>(price->GetWidget()) : nullptr;
            // An ASSERT returns without a value and does not compile in a lambda that returns an
            // IDType, so the check is an EXPECT followed by a cancel.
            EXPECT_NE(edit, nullptr);
            if (!edit)
                return MakeOSType("cncl");
            edit->setFocus();
            // The typed text then replaces the old price; without the selection it would be added
            // to it.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromStdString(typed));
            return MakeOSType("ok  ");
        });
        std::string why;
        ASSERT_TRUE(vorltest::ClickControl(Sub(packages, "cpde"), &why)) << why;
        tPrintPackage stored {};
        ASSERT_TRUE(GetPackage(kPackage, &stored));
        seen.stored = stored.price;

        // Cancel leaves the record alone, so this visit only looks at the price.
        SetModalResponder([&](TWindow* editor) -> IDType {
            seen.shownAgain = Shown(Sub(editor, "pric"));
            return MakeOSType("cncl");
        });
        ASSERT_TRUE(vorltest::ClickControl(Sub(packages, "cpde"), &why)) << why;
        SetModalResponder(nullptr);
        packages->Close();
        packages = nullptr;
    }

    // The customer orders the package twice at the checkout, which hands the
    // order to the till.
    void CheckOut(Seen& seen)
    {
        checkout.reset(dynamic_cast<TSessionPrintWindow*>(NewTemplateWindow(kCheckoutWindowViewID, nullptr)));
        ASSERT_TRUE(checkout);
        ASSERT_TRUE(checkout->AddItem(1, kPackage));
        // Written straight into the record, which does not update the totals; the call below makes
        // them 2 x 12.50 = 25.00.
        gSessionPrintRecords[0].quantity = 2;
        checkout->ComputeTotalPrice(); // as the quantity dialog's OK does
        seen.unitPrice = std::string(gSessionPrintRecords[0].unitPriceText.Bytes());
        // In this window "pric" is the subtotal, while in the package editor the same id is the
        // price field.
        seen.subtotal = Shown(Sub(checkout.get(), "pric"));
        seen.total = Shown(Sub(checkout.get(), "totl"));
        ASSERT_TRUE(checkout->CreatePOSFile());
        const std::string file = ReadText(POSFilePath(kPOSOrderFileName));
        const std::size_t start = file.find("V1001\t");
        ASSERT_NE(start, std::string::npos) << file;
        // Takes what follows the last tab in the whole file: code, name, image, quantity, unit
        // price and line total, with the closing "~" and CR. The search above only proves that the
        // order is there.
        seen.orderRecord = file.substr(file.rfind('\t') + 1);
        // Empties the queue so that the next run's item is record 0 again.
        checkout->RemoveAllItemFromQueue();
        checkout.reset();
    }

    // Declared first, so the clock is fixed before the other members are built and stays so until
    // they are gone.
    vorltest::FixedClock clock { 2026, 12, 11, 15, 7, 0 };
    vorltest::RecordingAlertPresenter alerts;
    imagelisttest::NamedImagesHandler handler;
    std::unique_ptr<TApplication> application;
    TPackageWindow* packages { nullptr };
    std::unique_ptr<TSessionPrintWindow> checkout;

private:
    std::unique_ptr<imagelisttest::CurrentHandlerScope> fScope;
    short fSavedPackage { 0 };
};

} // namespace

TEST_F(StationLocales, APriceTypedStoredShownAndHandedToTheTillIsTheSameInEveryLocale)
{
    const Seen expected[] = {
        { "12.50", 12.5f, "12.50", "12.50", "25.00", "25.00", "12345,Portrait,1234_0001.jpg,2,12.50,25.00~\r" },
        // A German operator's decimal comma is read as the point.
        { "12,50", 12.5f, "12.50", "12.50", "25.00", "25.00", "12345,Portrait,1234_0001.jpg,2,12.50,25.00~\r" },
    };
    std::map<std::string, std::vector<Seen>> runs;
    for (const char* locale : vorltest::kStationLocales) {
        vorltest::ProcessLocale scope(locale);
        // A locale that is not installed must fail here, since the run would otherwise prove
        // nothing about it.
        ASSERT_TRUE(scope.IsSet()) << locale << " is not installed (scripts/deps.sh generates it)";
        for (const Seen& want : expected) {
            SCOPED_TRACE(std::string(locale) + ", typed " + want.typed);
            Seen seen;
            // Copied in because the comparison covers this field too.
            seen.typed = want.typed;
            EditPrice(want.typed, seen);
            CheckOut(seen);
            runs[locale].push_back(seen);
            EXPECT_EQ(seen, want);
        }
    }
    // A locale without runs would give an empty list here and differ from the two runs expected
    // under C.
    EXPECT_EQ(runs["de_DE.UTF-8"], runs["C"]);
    EXPECT_EQ(runs["tr_TR.UTF-8"], runs["C"]);
    EXPECT_TRUE(alerts.Messages().empty());
}
