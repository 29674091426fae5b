// What a person sees of text objects in the template design window: a red
// 24-point text, the same text turned 90 degrees and a QR text (shown by its
// placeholder picture), compared with a golden image of the window surface
// (VORL_UPDATE_GOLDEN=1 writes it).

#include "layout/TLayoutView.h"
#include "layout/TTextObject.h"
#include "layout/LayoutFile.h"

#include "app/ViewClassRegistration.h"

#include "base/FixMath.h"
#include "framework/Menus.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"

#include "support/FrameworkResponders.h"
#include "layout/WindowGolden.h"
#include "support/TestEnvironment.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr short kLayoutWindowID = 9943;

TTextObject* Text(const char* text, int left, int top, int right, int bottom)
{
    TTextObject* o = TTextObject::New(CLongRect_AC(X2Fix(left), X2Fix(top), X2Fix(right), X2Fix(bottom)));
    o->SetConstants();
    o->fText = CStr255_AC(text);
    o->fTextInfo.size = 24;
    o->fTextInfo.red = 65535;
    return o;
}

TEST(TextObjectsWindow, TextTurnedTextAndQRPlaceholder)
{
    vorltest::EnsureQtApplication();
    vorltest::UseTestResources();
    RegisterMacAppClasses();
    ASSERT_TRUE(LoadMenus());
    ResetLayoutRecordClasses();

    std::unique_ptr<TWindow> window(NewTemplateWindow(kLayoutWindowID, nullptr));
    auto* view = dynamic_cast<TLayoutView*>(window->FindSubView(MakeOSType("layv")));
    ASSERT_NE(view, nullptr);
    view->SetViewSize(CLongPoint_AC(576, 720));
    view->AddObject(Text("VORL", 20, 20, 200, 60));
    TTextObject* turned = Text("VORL", 220, 20, 260, 200);
    turned->fRotation = 90;
    view->AddObject(turned);
    TTextObject* code = Text("https://studio.example/order/4711", 20, 90, 130, 200);
    code->fCodeType = kQRCodeCode;
    view->AddObject(code);
    window->Show(true, true);
    window->ForceRedraw();
    window->UpdateWindow();

    const QImage surface = window->GetSurfaceImage().copy(0, 0, 300, 240).convertToFormat(QImage::Format_RGB32);
    layouttest::ExpectGoldenSurface(surface, "text-objects-window.png");

    window.reset();
    DeleteMenu(10);
    DeleteMenu(13);
    ResetLayoutRecordClasses();
}

} // namespace
