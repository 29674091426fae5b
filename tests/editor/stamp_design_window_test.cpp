// A template's design window with a file-name stamp and a database field:
// the stamp shows the current image's formatted name and the field its
// placeholder, drawn exactly as static texts of those words are.

#include "editor/TDesignWindow.h"

#include "app/ViewClassRegistration.h"
#include "foundation/ProgressIndicator.h"
#include "layout/LayoutFile.h"
#include "layout/TDatabaseObject.h"
#include "layout/TLayoutView.h"
#include "layout/TStampObject.h"
#include "layout/TTextObject.h"

#include "base/FixMath.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "foundation/FileTestSupport.h"
#include "sittings/ImageListTestSupport.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// Object bounds are fixed point with 16 fraction bits, so a position given here in points is
// scaled before it is stored: 36 becomes 36 * 65536 = 2359296.
CLongRect_AC Points(int left, int top, int right, int bottom)
{
    return CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom));
}

class StampDesignWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object has to exist before a window is made, since Qt widgets cannot be
        // built without one.
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        ASSERT_TRUE(LoadMenus());
        setCurrentLayoutVersion(0);
        // The indicator found here is kept so that TearDown can delete the test's own one and put
        // the earlier pointer back.
        fSavedProgress = gProgressIndicator;
        gProgressIndicator = new TMyProgressIndicator;
        // A fixed screen of 1280 x 1024 keeps the window's placing independent of the machine the
        // test runs on.
        SetDisplayProvider([] { return std::vector<CLongRect_AC> { CLongRect_AC(0, 0, 1280, 1024) }; });
        const std::string folder = filetest::Scratch("sitting");
        vorltest::WriteFileBytes(folder + "/IMG_0005.JPG", { 0xFF, 0xD8, 0xFF });
        fHandler.AddFileToList(filetest::ItemSpec(folder, "IMG_0005.JPG"));
        // The one file just added is made the current image; the stamp takes its text from that
        // file's name.
        fHandler.SetCurrentFile(1);
    }
    void TearDown() override
    {
        delete gProgressIndicator;
        gProgressIndicator = fSavedProgress;
        SetDisplayProvider(nullptr);
        DeleteMenu(10);
        DeleteMenu(13);
    }

    // A template's design window drawn with the objects `add` puts in.
    QImage Drawn(const std::function<void(TLayoutView&)>& add, const char* png)
    {
        auto* design = dynamic_cast<TDesignWindow*>(NewTemplateWindow(TDesignWindow::kTemplateViewID, nullptr));
        EXPECT_NE(design, nullptr);
        // EXPECT_NE does not end the function, so a null image goes back to the caller, which has
        // to check for it.
        if (!design)
            return QImage();
        TLayoutView* view = design->GetLayoutView();
        view->SetViewSize(CLongPoint_AC(576, 720));
        add(*view);
        design->Show(true, true);
        design->UpdateWindow();
        const QImage image = design->GetSurfaceImage();
        if (const char* dir = std::getenv("VORL_SCREENSHOTS"))
            image.save(QString::fromUtf8(dir) + "/" + png);
        // The objects just added would leave the layout changed; clearing the mark lets Close go
        // through without asking to save.
        view->SetChanged(false);
        design->Close();
        return image;
    }

    imagelisttest::NamedImagesHandler fHandler;
    // Built from fHandler, so it must be declared after it: members are destroyed in reverse
    // order, and the handler outlives the scope.
    imagelisttest::CurrentHandlerScope fScope { fHandler };

private:
    TMyProgressIndicator* fSavedProgress { nullptr };
};

TEST_F(StampDesignWindowTest, ShowsTheFormattedNameAndTheFieldsPlaceholder)
{
    const QImage objects = Drawn(
        [](TLayoutView& view) {
            TStampObject* stamp = TStampObject::New(Points(36, 36, 252, 72));
            // With these settings IMG_0005.JPG should read IMG_-0005: the extension is dropped and
            // a hyphen stands before the number.
            stamp->fNumber = kFileNameStamp;
            stamp->fHideExtension = true;
            stamp->fSeparator = 2;
            view.AddObject(stamp);
            TDatabaseObject* field = TDatabaseObject::New(Points(36, 108, 252, 144));
            field->fNumber = 7;
            view.AddObject(field);
        },
        "stamp-design-window.png");
    const QImage texts = Drawn(
        [](TLayoutView& view) {
            // Same rectangles as the stamp and the field above, because the images are compared
            // pixel by pixel and a shifted text would already differ.
            TTextObject* name = TTextObject::New(Points(36, 36, 252, 72));
            name->fText = CStr255_AC("IMG_-0005");
            view.AddObject(name);
            TTextObject* field = TTextObject::New(Points(36, 108, 252, 144));
            field->fText = CStr255_AC("Database Field 7");
            view.AddObject(field);
        },
        "stamp-design-window-texts.png");
    // Checked before the comparison, since two null images count as equal and would let a window
    // that failed to open pass.
    ASSERT_FALSE(objects.isNull());
    EXPECT_EQ(objects, texts);

    // And something was drawn: a window of empty texts differs.
    const QImage empty = Drawn(
        [](TLayoutView& view) {
            for (int top : { 36, 108 }) {
                TTextObject* blank = TTextObject::New(Points(36, top, 252, top + 36));
                blank->fText = CStr255_AC();
                view.AddObject(blank);
            }
        },
        "stamp-design-window-empty.png");
    // Without this, a stamp, a field and texts that all drew nothing would satisfy the equality
    // above.
    EXPECT_NE(objects, empty);
}

} // namespace
