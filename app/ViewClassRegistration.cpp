#include "app/ViewClassRegistration.h"

#include "Shared Stuff/School Photography/BarcodeImageSearch.h"
#include "Shared Stuff/School Photography/DatabaseLookup.h"
#include "Shared Stuff/School Photography/SchoolPreferencePanels.h"
#include "chromakey/ChromaKeyPrefsPanel.h"
#include "chromakey/ChromaKeyView.h"
#include "chromakey/ChromaKeyWindows.h"
#include "chromakey/ColorTuning.h"
#include "chromakey/ExclusionMaskEditor.h"
#include "chromakey/MaskEditors.h"
#include "Shared Stuff/School Photography/TKeyEventBehavior.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"

#include "capture/CameraStatusWindow.h"
#include "capture/canon/CanonCameraControlWindow.h"
#include "capture/nikon/NikonCameraControlWindow.h"
#include "capture/kodak/ClickBalanceWindows.h"
#include "capture/kodak/KodakUtilWindow.h"
#include "capture/ConfirmSaveView.h"
#include "capture/InputPanel.h"
#include "imaging/ColorSyncPanel.h"
#include "preview/PreviewPanels.h"
#include "preview/ProductionLine.h"
#include "sittings/OrderPrintRuns.h"
#include "sittings/OutputPanel.h"
#include "sittings/SittingFolderPanel.h"
#include "sittings/SittingStartWindows.h"
#include "sittings/StartSittingPanel.h"
#include "sittings/CopyImagesWindows.h"
#include "sittings/Backups.h"
#include "sittings/BackupWindows.h"
#include "preview/TPreviewImage.h"
#include "preview/TCameraPreviewImage.h"
#include "preview/TThumbNailWindow.h"
#include "preview/TThumbnailToolsView.h"
#include "preview/TSelectImageWindow.h"
#include "preview/MarkedImageViews.h"
#include "print/TOldLayoutView.h"
#include "preview/TPrintToolbarWindow.h"
#include "app/TAboutWindow.h"
#include "app/MainWindow.h"
#include "app/UtilitiesWindow.h"
#include "app/EndLogFileWindow.h"
#include "Shared Stuff/School Photography/SchoolDatabases.h"
#include "capture/BarcodeCardImport.h"
#include "capture/FindFlashCardWindow.h"
#include "capture/FindPCCardWindow.h"
#include "foundation/Adorners.h"
#include "foundation/CalcDialog.h"
#include "foundation/Fields.h"
#include "foundation/HoldButtons.h"
#include "foundation/ImportList.h"
#include "imaging/KioskWindows.h"
#include "net/EnterEmailWindow.h"
#include "imaging/OffscreenPicture.h"
#include "sittings/PopupControls.h"
#include "foundation/TargetControls.h"
#include "foundation/WindowBases.h"
#include "imaging/ResizePanel.h"
#include "imaging/SepiaPanels.h"
#include "foundation/ProgressIndicator.h"
#include "imaging/TestThreadWindow.h"
#include "layout/TObjectSizeWindow.h"
#include "layout/TSaveCKTemplateWindow.h"
#include "layout/PredefinedTextWindows.h"
#include "editor/EditorEntry.h"
#include "editor/TDesignWindow.h"
#include "editor/TTemplateView.h"
#include "editor/TLayoutSizeWindow.h"
#include "editor/GraphicsFolderPopup.h"
#include "editor/SelectOverlayFolderWindow.h"
#include "editor/CKTemplateWindows.h"
#include "editor/TCopyToSpoolerWindow.h"
#include "layout/TSettingsWindow.h"
#include "layout/TAttributeObject.h"
#include "layout/TAttributeSettingsWindow.h"
#include "layout/TBackColorObject.h"
#include "layout/TBackColorSettingsWindow.h"
#include "layout/TFileOverlaySettingsWindow.h"
#include "layout/TImageSettingsWindow.h"
#include "layout/TTransparentOverlaySettingsWindow.h"
#include "layout/TNodeViewSettingsWindow.h"
#include "layout/TDatabaseSettingsWindow.h"
#include "layout/TEditTextSettingsWindow.h"
#include "layout/TStampSettingsWindow.h"
#include "layout/TTextSettingsWindow.h"
#include "layout/TFileOverlayObject.h"
#include "layout/TGroupPhotoObject.h"
#include "layout/TTransparentOverlayObject.h"
#include "layout/TMyObject.h"
#include "layout/TScalableView.h"
#include "layout/TLayoutView.h"
#include "layout/TLayoutObjectListView.h"
#include "framework/ViewResources.h"
#include "print/queue/PrintQueue.h"
#include "orders/SessionPrint.h"
#include "orders/PointOfSale.h"
#include "orders/T_NUP_POSViewWindow.h"
#include "orders/TLogFilePrefs.h"
#include "prefs/TCombineSittingPrefs.h"
#include "sittings/TCustomFileNameWindow.h"
#include "sittings/TCustomFolderNameWindow.h"
#include "orders/TPrintCountPrefs.h"
#include "orders/TPrintCountWindow.h"
#include "prefs/Advanced2Panels.h"
#include "prefs/GeneralPanels.h"
#include "prefs/LegacyPreferenceDocument.h"
#include "preview/TCroppingMarkWindow.h"
#include "print/TPrintPreviewWindow.h"
#include "preview/TPreviewImageWindow.h"
#include "dropview/SlideShow.h"
#include "dropview/ChromaKeyToolWindows.h"
#include "dropview/DragAndDropToolViews.h"
#include "dropview/TDragAndDropToolWindow.h"
#include "dropview/TDropPreviewImage.h"
#include "dropview/TDropView.h"
#include "dropview/ExternalVideoMonitors.h"
#include "dropview/TExternalVideoPrefs.h"
#include "dropview/TSlideShowPrefs.h"
#include "dropview/TOneUpPreviewImage.h"
#include "dropview/TShiftAndZoomWindow.h"
#include "dropview/T_NUPCKViewWindow.h"
#include "dropview/TOverlayView.h"
#include "dropview/TPickOverlayWindow.h"
#include "preview/TTestWindowBarView.h"
#include "preview/ColorAdjustSheet.h"
#include "preview/CIFilterColorAdjustViews.h"
#include "layout/TWhiteBalanceWindow.h"
#include "preview/TSchoolPhotographyWindow.h"
#include "preview/TOrderSummaryWindow.h"
#include "preview/CustomerStart.h"
#include "print/PrintPreviewWindows.h"
#include "print/BurnedCDWindow.h"
#include "printers/CDWriteWindows.h"
#include "print/view/TPrintView.h"
#include "print/system/TChooserPrint.h"
#include "prefs/LegacyPreferences.h"
#include "prefs/PreferencesWindow.h"
#include "prefs/SettingsPassword.h"
#include "printers/PrintToFilePrefs.h"
#include "printers/canvases/TCanvasPrefs.h"
#include "printers/media/MediaSettingsWindows.h"
#include "printers/media/PrinterPanelControls.h"
#include "printers/settings/SmallPrinterPanels.h"
#include "printers/ChooserPrefsPanel.h"
#include "printers/PrintingPanels.h"
#include "sittings/OutputMediaPanels.h"
#include "printers/settings/DNPPrinterPanel.h"
#include "printers/settings/FujiPrinterPanel.h"
#include "printers/settings/MitsubishiPrinterPanel.h"
#include "printers/settings/KodakPrinterPanel.h"
#include "printers/settings/SonyPrinterPanel.h"

#include "base/CClassRegistration_AC.h"

#include <typeinfo>

// Each class: its name and its default constructor. Views go into the view
// registry, the other streamable classes into the framework's class
// registry. Classes join the list (in this order) as they are built.
const char* const ClassName_TPasswordView = "TPasswordView";
const char* const ClassName_TPasswordWindow = "TPasswordWindow";
const char* const ClassName_TProgressWindow = "TProgressWindow";
const char* const ClassName_TScalableView = "TScalableView";
const char* const ClassName_TLayoutView = "TLayoutView";
const char* const ClassName_TPrintView = "TPrintView";
const char* const ClassName_TAttributeObject = "TAttributeObject";
const char* const ClassName_TBackColorObject = "TBackColorObject";
const char* const ClassName_TMyObject = "TMyObject";
const char* const ClassName_TOverlayObject = "TOverlayObject";
const char* const ClassName_TFileOverlayObject = "TFileOverlayObject";
const char* const ClassName_TGroupPhotoObject = "TGroupPhotoObject";
const char* const ClassName_TTransparentOverlayObject = "TTransparentOverlayObject";

TView* _DefaultConstructor_TPasswordView() { return new TPasswordView; }
TView* _DefaultConstructor_TPasswordWindow() { return new TPasswordWindow; }
TView* _DefaultConstructor_TProgressWindow() { return new TProgressWindow; }
TView* _DefaultConstructor_TScalableView() { return new TScalableView; }
TView* _DefaultConstructor_TLayoutView() { return new TLayoutView; }
TView* _DefaultConstructor_TPrintView() { return new TPrintView; }
MStreamable_AC* _DefaultConstructor_TAttributeObject() { return new TAttributeObject; }
MStreamable_AC* _DefaultConstructor_TBackColorObject() { return new TBackColorObject; }
MStreamable_AC* _DefaultConstructor_TMyObject() { return new TMyObject; }
MStreamable_AC* _DefaultConstructor_TOverlayObject() { return new TOverlayObject; }
MStreamable_AC* _DefaultConstructor_TFileOverlayObject() { return new TFileOverlayObject; }
MStreamable_AC* _DefaultConstructor_TGroupPhotoObject() { return new TGroupPhotoObject; }
MStreamable_AC* _DefaultConstructor_TTransparentOverlayObject() { return new TTransparentOverlayObject; }

void RegisterMacAppClasses()
{
    RegisterViewClass(ClassName_TPasswordView, _DefaultConstructor_TPasswordView, typeid(TPasswordView).name());
    // The settings password's dialog window (view resource 1293) goes with its view.
    RegisterViewClass(ClassName_TPasswordWindow, _DefaultConstructor_TPasswordWindow, typeid(TPasswordWindow).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TVorl1000Preferences, _DefaultConstructor_TVorl1000Preferences,
                                            typeid(TVorl1000Preferences).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TVorl1000PrefBehavior, _DefaultConstructor_TVorl1000PrefBehavior,
                                            typeid(TVorl1000PrefBehavior).name());
    RegisterViewClass(ClassName_TProgressWindow, _DefaultConstructor_TProgressWindow, typeid(TProgressWindow).name());
    // The window that waits for a flash card (view resource 2150).
    RegisterViewClass(ClassName_TFindFlashCardWindow, _DefaultConstructor_TFindFlashCardWindow,
                      typeid(TFindFlashCardWindow).name());
    // The card search's windows: the drive choice (2151) and the waiting
    // windows (1158, 1292).
    RegisterViewClass(ClassName_TCardWindow, _DefaultConstructor_TCardWindow, typeid(TCardWindow).name());
    RegisterViewClass(ClassName_TFindPCCardWindow, _DefaultConstructor_TFindPCCardWindow,
                      typeid(TFindPCCardWindow).name());
    RegisterViewClass(ClassName_TCheck4AppleEventsWindow, _DefaultConstructor_TCheck4AppleEventsWindow,
                      typeid(TCheck4AppleEventsWindow).name());
    RegisterViewClass(ClassName_TCameraStatusWindow, _DefaultConstructor_TCameraStatusWindow,
                      typeid(TCameraStatusWindow).name());
    RegisterViewClass(ClassName_TMyCanonCameraControlWindow, _DefaultConstructor_TMyCanonCameraControlWindow,
                      typeid(TMyCanonCameraControlWindow).name());
    // The Nikon camera settings (2145) and white-balance fine tuning (2146).
    RegisterViewClass(ClassName_TNikonCameraControlWindow, _DefaultConstructor_TNikonCameraControlWindow,
                      typeid(TNikonCameraControlWindow).name());
    RegisterViewClass(ClassName_TFineTuneWindow, _DefaultConstructor_TFineTuneWindow, typeid(TFineTuneWindow).name());
    RegisterViewClass(ClassName_TClickBalanceWindow, _DefaultConstructor_TClickBalanceWindow,
                      typeid(TClickBalanceWindow).name());
    RegisterViewClass(ClassName_TClickBalanceView, _DefaultConstructor_TClickBalanceView,
                      typeid(TClickBalanceView).name());
    // The Kodak camera utilities (2163) and the clock's date and time (1096).
    RegisterViewClass(ClassName_TKodakUtilWindow, _DefaultConstructor_TKodakUtilWindow,
                      typeid(TKodakUtilWindow).name());
    RegisterViewClass(ClassName_TKodakDateTimeWindow, _DefaultConstructor_TKodakDateTimeWindow,
                      typeid(TKodakDateTimeWindow).name());
    RegisterViewClass(ClassName_TLiveSlider, _DefaultConstructor_TLiveSlider, typeid(TLiveSlider).name());
    RegisterViewClass(ClassName_TNoiseThresholdWindow, _DefaultConstructor_TNoiseThresholdWindow,
                      typeid(TNoiseThresholdWindow).name());
    RegisterViewClass(ClassName_TSharpeningWindow, _DefaultConstructor_TSharpeningWindow,
                      typeid(TSharpeningWindow).name());
    RegisterViewClass(ClassName_TFineBalanceWindow, _DefaultConstructor_TFineBalanceWindow,
                      typeid(TFineBalanceWindow).name());
    RegisterViewClass(ClassName_TToneSliderWindow, _DefaultConstructor_TToneSliderWindow,
                      typeid(TToneSliderWindow).name());
    RegisterViewClass(ClassName_TConfirmSaveView, _DefaultConstructor_TConfirmSaveView, typeid(TConfirmSaveView).name());
    // The print-to-file base-name window (view resource 1291).
    // The zoomable view of the layouts and the layout objects made by name.
    RegisterViewClass(ClassName_TScalableView, _DefaultConstructor_TScalableView, typeid(TScalableView).name());
    // The layout view of the layout editor's design window.
    RegisterViewClass(ClassName_TLayoutView, _DefaultConstructor_TLayoutView, typeid(TLayoutView).name());
    // The page of a print (view resource 3000).
    RegisterViewClass(ClassName_TPrintView, _DefaultConstructor_TPrintView, typeid(TPrintView).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TAttributeObject, _DefaultConstructor_TAttributeObject,
                                            typeid(TAttributeObject).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TBackColorObject, _DefaultConstructor_TBackColorObject,
                                            typeid(TBackColorObject).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TMyObject, _DefaultConstructor_TMyObject,
                                            typeid(TMyObject).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TOverlayObject, _DefaultConstructor_TOverlayObject,
                                            typeid(TOverlayObject).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TFileOverlayObject, _DefaultConstructor_TFileOverlayObject,
                                            typeid(TFileOverlayObject).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TGroupPhotoObject, _DefaultConstructor_TGroupPhotoObject,
                                            typeid(TGroupPhotoObject).name());
    CClassRegistration_AC::RegisterClass_AC(ClassName_TTransparentOverlayObject,
                                            _DefaultConstructor_TTransparentOverlayObject,
                                            typeid(TTransparentOverlayObject).name());
    // The layout editor's numeric size window and the object settings windows.
    RegisterViewClass<TObjectSizeWindow>("TObjectSizeWindow");
    RegisterViewClass<TSettingsWindow>("TSettingsWindow");
    RegisterViewClass<TAttributeSettingsWindow>("TAttributeSettingsWindow");
    RegisterViewClass<TBackColorSettingsWindow>("TBackColorSettingsWindow");
    RegisterViewClass<TFileOverlaySettingsWindow>("TFileOverlaySettingsWindow");
    RegisterViewClass<TGroupPhotoSettingsWindow>("TGroupPhotoSettingsWindow");
    RegisterViewClass<TTransparentOverlaySettingsWindow>("TTransparentOverlaySettingsWindow");
    RegisterViewClass<TImageSettingsWindow>("TImageSettingsWindow");
    RegisterNodeViewSettingsClasses();
    RegisterViewClass<TTextSettingsWindow>("TTextSettingsWindow");
    RegisterViewClass<TStampSettingsWindow>("TStampSettingsWindow");
    RegisterViewClass<TEditTextSettingsWindow>("TEditTextSettingsWindow");
    RegisterViewClass<TDatabaseSettingsWindow>("TDatabaseSettingsWindow");
    RegisterViewClass<TStyleCluster>("TStyleCluster");
    RegisterViewClass<TRadioCheckBox>("TRadioCheckBox");
    RegisterViewClass<TFontStyleSettingsView>("TFontStyleSettingsView");
    RegisterNewFontStyleSettingsViewClasses();
    // The layout editor's design window, its scroller, the page size dialog
    // and the entry dialogs.
    RegisterDesignWindowClasses();
    // The layout's object list (window 1120).
    RegisterLayoutObjectListClasses();
    RegisterTemplateViewClasses();
    RegisterViewClass<TLayoutSizeWindow>("TLayoutSizeWindow");
    // The graphics library's category pop-up view and its copy window.
    RegisterViewClass<TGraphicsFolderPopupView>("TGraphicsFolderPopupView");
    RegisterSelectOverlayFolderClasses();
    // The chroma-key template grids and their windows.
    RegisterCKTemplateWindowClasses();
    RegisterViewClass<TCopyToSpoolerWindow>("TCopyToSpoolerWindow");
    RegisterEditorEntryClasses();
    RegisterSaveCKTemplateWindowClass();
    // The drag-and-drop page of the preview window, its image nodes and its
    // overlay and text views.
    RegisterViewClass(ClassName_TDropView, _DefaultConstructor_TDropView, typeid(TDropView).name());
    RegisterViewClass(ClassName_TDropPreviewImage, _DefaultConstructor_TDropPreviewImage,
                      typeid(TDropPreviewImage).name());
    RegisterViewClass(ClassName_TOverlayView, _DefaultConstructor_TOverlayView, typeid(TOverlayView).name());
    RegisterViewClass(ClassName_TPickOverlayWindow, _DefaultConstructor_TPickOverlayWindow,
                      typeid(TPickOverlayWindow).name());
    RegisterViewClass(ClassName_TDragAndDropToolWindow, _DefaultConstructor_TDragAndDropToolWindow,
                      typeid(TDragAndDropToolWindow).name());
    RegisterDragAndDropToolViewClasses();
    // The one-up preview of mode 4 and the shift-and-zoom window.
    RegisterViewClass(ClassName_TOneUpPreviewImage, _DefaultConstructor_TOneUpPreviewImage,
                      typeid(TOneUpPreviewImage).name());
    RegisterShiftAndZoomWindowClasses();
    // The chroma-key tool windows, their controls and the keying panel.
    RegisterChromaKeyToolWindowClasses();
    RegisterNUpCKOrderClasses();
    // The main control window and its logo.
    RegisterMainWindowClasses();
    RegisterUtilitiesWindowClasses();
    RegisterEndLogFileWindowClasses();
    RegisterSchoolDatabaseClasses();
    // The foundation's controls, fields, adorners and windows.
    RegisterPopupControlClasses();
    RegisterTargetControlClasses();
    RegisterHoldButtonClasses();
    RegisterAdornerClasses();
    RegisterImportListClasses();
    RegisterCalcDialogClasses();
    RegisterAboutWindowClass();
    RegisterTextFieldClasses();
    // The preview view of the preview window.
    RegisterViewClass(ClassName_TPreviewImage, _DefaultConstructor_TPreviewImage, typeid(TPreviewImage).name());
    // The capture preview view, its colour-adjust panel (window 1225), the
    // no-highlight controls and the RGB values window (1208) with its view.
    RegisterCameraPreviewClasses();
    // The preview window's button bar (view resource 1401).
    RegisterViewClass<TTestWindowBarView>("TTestWindowBarView");
    RegisterColorAdjustSheetClasses();
    RegisterCIFilterColorAdjustViewClasses();
    RegisterWhiteBalanceClasses();
    // The school order window (1242) and the package quantity dialog (1245).
    RegisterSchoolPhotographyClasses();
    RegisterOrderSummaryClasses();
    // The customer-id dialogs (1239, 1540) and the ticket-number window (1241).
    RegisterCustomerIDDialogClasses();
    // The production line's windows (2400-2403).
    RegisterProductionLineClasses();
    // The thumbnail window, its strip and the parts of its cells.
    RegisterThumbNailClasses();
    // Its tools and jump-to dialog (1022), the select-image windows (1270)
    // and the file-info window (1254).
    RegisterThumbnailToolsClasses();
    RegisterSelectImageClasses();
    // The cells of the marked images and the single-image windows (1541, 1548).
    RegisterMarkedImageViewClasses();
    // The placed window bases, the embedded progress view, the offscreen
    // picture views and the kiosk windows.
    RegisterWindowBaseClasses();
    RegisterCheckoutClasses();
    RegisterPointOfSaleClasses();
    RegisterOrderEntryWindowClasses(); // the floating order-entry window
    // The print queue window (1003), its grid and scroller.
    RegisterPrintQueueClasses();
    RegisterViewClass<TProgressView2>("TProgressView2");
    RegisterOffscreenPictureClasses();
    RegisterKioskWindowClasses();
    RegisterEnterEmailClasses(); // the customer e-mail entry (1232) and its dialogs
    // The preferences window, its list of groups and the panel base.
    RegisterPreferencesWindowClasses();
    // The panels of the preferences window: general, advanced, image
    // selection, advanced 2, edition, video, resizing, sepia and old time.
    RegisterGeneralPanelClasses();
    RegisterAdvanced2PanelClasses();
    RegisterResizePanelClass();
    RegisterSepiaPanelClasses();
    // The panels of the input, preview window, preview images, sitting
    // folder, output files and ColorSync groups, with their dialogs.
    RegisterInputPanelClasses();
    RegisterPreviewPanelClasses();
    // The chroma-key group's panel.
    RegisterChromaKeyPrefsPanelClass();
    RegisterExternalVideoPrefsClasses();
    RegisterExternalVideoWindowClasses(); // the monitor windows and the monitor chooser
    RegisterSlideShowPrefsClasses(); // the slide show's panel, its configuration dialog and its writer object
    RegisterSlideShowClasses(); // the slide show's page, cells, slide window, print preview and control windows
    RegisterSittingFolderPanelClasses();
    RegisterSittingStartWindowClasses();
    RegisterStartSittingPanelClasses();
    RegisterCopyImagesWindowClasses();
    RegisterBackupWindowClasses();
    RegisterSittingFolderWindowClasses();
    RegisterCustomFileNameWindowClass();
    RegisterCustomFolderNameWindowClass();
    RegisterCombineSittingPanelClasses();
    RegisterOutputPanelClasses();
    RegisterColorSyncPanelClasses();
    // The print log's panel.
    RegisterLogFilePrefsPanelClass();
    RegisterPrintCountPrefsPanelClass();
    RegisterPrintCountWindowClasses();
    // The school photography groups' panels.
    RegisterSchoolPreferencePanelClasses();
    // The predefined texts: their edit windows, list window and panel.
    RegisterPredefinedTextClasses();
    // The student database window and its tab control.
    RegisterStudentDatabaseWindowClasses();
    RegisterBarcodeImageSearchClasses();
    RegisterViewClass<TConfirmDbWindow>("TConfirmDbWindow");
    RegisterViewClass<TGroupPhotoCheckWindow>("TGroupPhotoCheckWindow");
    RegisterViewClass<TCustomerCanvasDialog>("TCustomerCanvasDialog");
    // The print preview windows and the cropping-mark dialog.
    RegisterPrintPreviewClasses();
    RegisterPrintPreviewWindowClasses();
    RegisterBurnedCDWindowClasses();
    RegisterCDWriteWindowClasses();
    RegisterCroppingMarkClasses();
    // The preview window of a sitting (view resource 1202).
    RegisterViewClass("TPreviewImageWindow", _DefaultConstructor_TPreviewImageWindow, typeid(TPreviewImageWindow).name());
    // The printer and canvas chooser of the print toolbar.
    RegisterOldLayoutViewClass();
    // The print toolbars of the preview window.
    RegisterPrintToolbarClasses();
    // The test window of the step-wise tasks (view resource 2110) and its panes.
    RegisterTestThreadClasses();
    // The media windows of the dye-sublimation printers.
    RegisterMediaSettingsWindowClasses();
    // The arrows, the canvas-name field and the guarded printer popup of the
    // printer panels, and the Shinko, Noritsu and Olmec panels.
    RegisterPrinterPanelControlClasses();
    RegisterSmallPrinterPanelClasses();
    RegisterChooserPrefsPanelClass();
    RegisterPrintingPanelClasses();
    RegisterOutputMediaPanelClasses();
    RegisterSonyPrinterPanelClasses();
    RegisterKodakPrinterPanelClasses();
    RegisterDNPPrinterPanelClasses();
    RegisterFujiPrinterPanelClasses();
    RegisterMitsubishiPrinterPanelClasses();
    // The Output Canvases panel, the canvas editor and the print-to-file set
    // item window.
    RegisterCanvasPrefsClasses();
    // The scan field of the customer-id dialogs, which clears itself for a new scan.
    RegisterViewClass<TSpecialEditText>("TSpecialEditText");
    RegisterViewClass<TChooserPrint>("TChooserPrint");
    RegisterMaskEditorClasses();
    RegisterExclusionMaskEditorClasses();
    RegisterChromaKeyViewClasses();
    RegisterChromaKeyWindowClasses();
    RegisterColorTuningClasses();
    // Last: the number and date fields, and the globals they format with.
    InitUFields();
}
