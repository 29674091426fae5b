// One image's settings copied to the other images of a sitting: the choice
// windows, the framing, classic and new colour records, the chroma-key
// records and masks, each rewritten in the image files; and the marked
// images saved keyed into the page's template as new JPEG files.

#include "ImageListTestSupport.h"

#include "app/ViewClassRegistration.h"
#include "chromakey/ChromaKeyPrefs.h"
#include "chromakey/JunkMasks.h"
#include "foundation/FileTestSupport.h"
#include "imaging/Offscreen.h"
#include "prefs/InputPrefs.h"
#include "prefs/PanelControls.h"
#include "prefs/PreviewPrefs.h"
#include "sittings/ImageProperties.h"
#include "sittings/KeyedCompositePages.h"
#include "sittings/TAllFilesHandler.h"
#include "Shared Stuff/School Photography/StudentOrderFiles.h"
#include "support/DecodedImage.h"
#include "support/FileDialogResponder.h"
#include "support/FrameworkResponders.h"
#include "support/ImageFixtures.h"
#include "support/RecordingAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "base/AtomicFile.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "framework/Controls.h"
#include "framework/Window.h"
#include "graphics/QuickDraw.h"
#include "system/KeyedArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using imagelisttest::CurrentHandlerScope;
using imagelisttest::RecordingDependent;
using Bytes = std::vector<unsigned char>;
using Order = std::array<tStudentOrderStruct, kStudentOrderSlots>;

// The code is padded with two spaces to the four characters an OSType holds. A responder returns
// it as the button that closes the window.
const IDType kOK = MakeOSType("ok  ");
const IDType kCancel = MakeOSType("canc");

// Image files read as they are; every file it is given is one (a name
// without an extension too).
class JPEGHandler : public TAllFilesHandler {
public:
    bool IsValidFile(TFile* file) override { return file != nullptr; }
};

// The choice windows answer through `respond` while it lives.
class Responder {
public:
    // The installed callback holds `this`, so the object must stay where it is while it is
    // installed, and copying is deleted. It notes what the window shows before calling `respond`,
    // so the notes describe the window as it opened and not as the test then changed it.
    explicit Responder(std::function<IDType(TWindow*)> respond)
    {
        SetModalResponder([this, respond](TWindow* window) {
            posed.push_back(window->GetIdentifier());
            // Read before `respond` runs. Afterwards it would give the test's own choice instead
            // of the one the window started with.
            preset = GetPanelClusterChoice(window, MakeOSType("sele"));
            // Only a window with a titled 'defo' view updates the title. For other windows
            // `ownOrientation` keeps its earlier value, which is empty in a new Responder.
            if (TView* own = window->FindSubView(MakeOSType("defo")))
                if (auto* radio = dynamic_cast<TTitledControl*>(own)) {
                    CStr255_AC title;
                    radio->GetText(title);
                    ownOrientation = title.ToUtf8();
                }
            return respond(window);
        });
    }
    // Clears the responder instead of putting an earlier one back, so the tests let one Responder
    // end before they make the next.
    ~Responder() { SetModalResponder(nullptr); }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    // Grows by one for each window posed, while `preset` and `ownOrientation` are overwritten.
    // Comparing it with a one-element vector therefore also proves that no second window appeared.
    std::vector<IDType> posed;
    IDType preset { 0 };
    std::string ownOrientation;
};

// Sets the boxes of window 1813 (every one named on, the others off),
// chooses `selection` and confirms.
std::function<IDType(TWindow*)> KeyChoice(std::vector<IDType> on, IDType selection = MakeOSType("alli"))
{
    // Captures by value, because the returned function runs after the parameters of KeyChoice are
    // gone.
    return [on, selection](TWindow* window) {
        // Sets each of the five boxes explicitly, so the result does not depend on how the window
        // opened. With only 'junk' in `on`, 'junk' is checked and 'set1', 'set2', 'set3' and
        // 'excl' are cleared.
        for (IDType box : { MakeOSType("set1"), MakeOSType("set2"), MakeOSType("set3"), MakeOSType("junk"),
                            MakeOSType("excl") })
            SetPanelCheckBox(window, box, std::find(on.begin(), on.end(), box) != on.end());
        ChoosePanelRadio(window, selection);
        return kOK;
    };
}

// Builds a mask list with a single shape. The shape is itself an array of two strings, the kind
// "rectangle" and the rectangle's text, so the result is nested two deep.
ArchivedObject OneShape(const char* rect)
{
    ArchivedObject entry = ArchivedObject::Array(true);
    entry.append(ArchivedObject::String(QStringLiteral("rectangle")));
    entry.append(ArchivedObject::String(QString::fromLatin1(rect)));
    ArchivedObject list = ArchivedObject::Array(true);
    list.append(entry);
    return list;
}

// Holds a scratch folder of real JPEG files, the handler that lists them and a dependent that
// records the list's notifications. Tests write records into the files, run one apply operation,
// then check both the records read back and the notifications.
class ApplySettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        // The preferences are shared by the whole process, so copies are taken before the
        // assignments below, and TearDown puts them back. Saving later would make the test values
        // permanent for the tests that follow.
        savedInput = *getMyInputPrefs();
        savedKey = *getMyNewOneUpPrefs();
        getMyInputPrefs()->autoLoadImageProperties = 1;
        getMyInputPrefs()->autoMarkNewImages = 0;
        getMyInputPrefs()->useThumbNails = 0;
        getMyInputPrefs()->useMetaData4Rotation = 0;
        getMyInputPrefs()->rotation = 3;
        getMyNewOneUpPrefs()->autoLoadImageProperties = 1;
        // New colour records are switched on here. One test turns this off midway to show that
        // nothing is then written.
        getMyNewOneUpPrefs()->enableNewColorAdjust = 1;
        folder = filetest::Scratch("sitting");
        handler.GetFileList()->AddDependent(&dependent);
    }
    void TearDown() override
    {
        // Must happen before the members are destroyed. `dependent` is declared after `handler`
        // and so goes first, which would leave the list pointing at a dead object.
        handler.GetFileList()->RemoveDependent(&dependent);
        *getMyInputPrefs() = savedInput;
        *getMyNewOneUpPrefs() = savedKey;
    }

    // A JPEG of the sitting: portrait (40 x 60) or landscape (60 x 40).
    TImageFileObject* Add(const std::string& name, bool portrait)
    {
        vorltest::WriteFileBytes(folder + "/" + name,
                                 portrait ? imagefixtures::MakeJPEG(40, 60) : imagefixtures::MakeJPEG(60, 40));
        handler.AddFileToList(filetest::ItemSpec(folder, name));
        // Forgets the notifications of adding, so a test sees only those of its operation. It
        // empties the whole record, so images have to be added before the operation under test.
        dependent.calls.clear();
        // The list counts from 1, so its size is the index of the image just added.
        return Image(handler.GetFileList()->GetSize());
    }
    // Taking an image into the list gives it records; a bare image has none.
    TImageFileObject* AddBare(const std::string& name, bool portrait)
    {
        TImageFileObject* image = Add(name, portrait);
        // Runs after the image is in the list, since adding is what creates the records. The
        // framing, colour and chroma-key records are removed from the file, while the image object
        // stays listed.
        for (short id : { kImagePropertiesResID, kCocoaColorAdjustResID, kCKImagePropertiesResID })
            removeObjectResource(Spec(image), id);
        return image;
    }
    TImageFileObject* Image(long index) { return handler.GetFileList()->GetImage(index); }
    static FSSpec Spec(TImageFileObject* image) { return image->GetFile()->GetFileSpec(); }

    // Derives distinguishable values from the seed: Framing(5) has the offset pair 5 and 6, zoom
    // 7, red 5 and gamma -5. Rotation and the crop fields are the same for each seed, so a test
    // that must tell those apart changes them itself.
    static tImageProperties Framing(short seed)
    {
        tImageProperties p {};
        p.offset = Point { short(seed), short(seed + 1) };
        p.zoom = short(seed + 2);
        p.rotation = 90;
        p.croppingMode = 6;
        p.hRatio = 4;
        p.vRatio = 5;
        p.cropWhere = 2;
        p.colorAdjust.red = short(seed % 30);
        p.colorAdjust.gamma = short(-(seed % 30));
        return p;
    }
    // Takes the framing by value, so a temporary such as Framing(3) can be passed and its address
    // handed on.
    static void WriteFraming(TImageFileObject* image, tImageProperties p) { savePropertiesToFile(Spec(image), &p); }
    static tImageProperties ReadFraming(TImageFileObject* image)
    {
        tImageProperties p {};
        // Marks the test as failed when the image has no framing record. Use HasFraming where a
        // missing record is an expected result.
        EXPECT_TRUE(loadPropertiesFromFile(Spec(image), &p));
        return p;
    }
    static bool HasFraming(TImageFileObject* image)
    {
        tImageProperties p {};
        return loadPropertiesFromFile(Spec(image), &p);
    }
    // Starts from the defaults and changes only the saturation, which then serves as the mark of
    // whose record it is. The tests use values such as 1.25 and 0.875 that a float holds exactly,
    // so they can be compared with EXPECT_EQ.
    static std::unique_ptr<myCocoaImageColorAdjustInfo> Colour(float saturation)
    {
        auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
        SetDefaultForMyCocoaImageColorAdjust(colour.get());
        colour->saturation = saturation;
        return colour;
    }
    static void WriteColour(TImageFileObject* image, float saturation)
    {
        saveColorAdjustToFile(Spec(image), Colour(saturation).get());
    }
    // The saturation of the image's colour record; -1 without one.
    static float ReadSaturation(TImageFileObject* image)
    {
        auto colour = std::make_unique<myCocoaImageColorAdjustInfo>();
        return loadColorAdjustFromFile(Spec(image), colour.get()) ? colour->saturation : -1;
    }

    // Every file of the sitting folder (sidecars too) with its bytes.
    std::map<std::string, Bytes> Snapshot() const
    {
        // Keyed by file name, so two snapshots compare equal whatever order the directory is read
        // in. A file added, removed or changed makes them differ.
        std::map<std::string, Bytes> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files[entry.path().filename().string()] = vorltest::ReadFileBytes(entry.path().string());
        return files;
    }

    // Counts notifications that match both the code and the image. The dependent's own Count, used
    // elsewhere, goes by code alone.
    long Count(long code, TImageFileObject* image) const
    {
        long n = 0;
        for (const auto& call : dependent.calls)
            n += call.first == code && call.second == image;
        return n;
    }

    tInputPrefs savedInput {};
    tNewOneUpPrefStruct savedKey {};
    std::string folder;
    JPEGHandler handler;
    // Declared after `handler`, so it is made once the handler exists and ends before the handler
    // is destroyed.
    CurrentHandlerScope scope { handler };
    RecordingDependent dependent;
    vorltest::RecordingAlertPresenter alerts;
};

// ---- The choice windows ------------------------------------------------------------------------------

TEST_F(ApplySettings, ChoiceWindowsStartOnTheMarkedImagesOnlyWhenOneIsMarkedAndWriteNothingUnlessConfirmed)
{
    TImageFileObject* portrait = Add("p1.jpg", true);
    TImageFileObject* landscape = Add("l1.jpg", false);
    WriteFraming(portrait, Framing(3));
    WriteColour(portrait, 1.5f);
    auto settings = std::make_unique<tCKImageProperties>();
    // Taken once, after the records are written, and compared after each operation. Marking and
    // unmarking the landscape image therefore must leave the files alone too.
    const auto before = Snapshot();

    // Two of the operations share the window 'apzs'. The keying operation takes a settings record
    // and a file specification instead of an image.
    const struct {
        const char* what;
        std::function<void()> run;
        IDType window;
    } operations[] = {
        { "zoom/shift/colour", [&] { handler.ApplyZoomShiftColorSettingsToAllImages(portrait); }, MakeOSType("apzs") },
        { "shift/zoom", [&] { handler.ApplyShiftZoomSettingsToAllImages(portrait); }, MakeOSType("apzs") },
        { "new colour", [&] { handler.ApplyNewColorAdjustSettingsToAllImages(portrait, true); }, MakeOSType("apnc") },
        { "keying", [&] { handler.ApplyCKSettingsToAllImages(settings.get(), Spec(portrait)); }, MakeOSType("apck") },
    };
    for (const auto& operation : operations) {
        for (bool marked : { false, true }) {
            // Set on each pass, because the mark left by the previous operation's last pass would
            // otherwise still be there when the `false` case runs.
            landscape->MarkImage(marked);
            // A new Responder for each run, so `posed` holds just the window of that run.
            Responder responder([](TWindow*) { return kCancel; });
            operation.run();
            ASSERT_EQ(responder.posed, std::vector<IDType> { operation.window }) << operation.what;
            // With no image marked the window opens on 'alli'. With the landscape image marked it
            // opens on 'mari', although the source itself is unmarked.
            EXPECT_EQ(responder.preset, MakeOSType(marked ? "mari" : "alli")) << operation.what;
            if (operation.window == MakeOSType("apzs"))
                EXPECT_EQ(responder.ownOrientation, "Portrait Only");
        }
        EXPECT_EQ(Snapshot(), before) << operation.what;
        EXPECT_TRUE(dependent.calls.empty()) << operation.what;
    }

    // A landscape source leaves the title as it is.
    Responder responder([](TWindow*) { return kCancel; });
    handler.ApplyShiftZoomSettingsToAllImages(landscape);
    EXPECT_EQ(responder.ownOrientation, "Landscape Only");
}

// ---- Framing and colour -------------------------------------------------------------------------------

TEST_F(ApplySettings, ZoomShiftColorGoesToImagesOfTheSourcesOrientationUnlessAnyIsChosen)
{
    TImageFileObject* source = Add("p1.jpg", true);
    TImageFileObject* otherPortrait = Add("p2.jpg", true);
    TImageFileObject* landscape = Add("l1.jpg", false);
    TImageFileObject* bare = AddBare("l2.jpg", false);
    WriteFraming(source, Framing(5));
    WriteColour(source, 1.25f);
    WriteFraming(otherPortrait, Framing(11));
    WriteFraming(landscape, Framing(12));
    // The records live in the sidecar named "._" plus the file name. Equal bytes afterwards show
    // that the landscape image was not rewritten, not even with the same values.
    const auto landscapeBytes = vorltest::ReadFileBytes(folder + "/._l1.jpg");

    {
        Responder responder([](TWindow*) { return kOK; }); // 'defo': the source's orientation
        handler.ApplyZoomShiftColorSettingsToAllImages(source);
    }
    // Read back from the source's file after the operation. The source is one of the images
    // handled, so it is checked and notified like the other portrait.
    const tImageProperties expected = ReadFraming(source);
    for (TImageFileObject* image : { source, otherPortrait }) {
        const tImageProperties got = ReadFraming(image);
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
        EXPECT_EQ(ReadSaturation(image), 1.25f);
        EXPECT_EQ(Count(kZoomShiftColorReplaced, image), 1);
    }
    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/._l1.jpg"), landscapeBytes);
    EXPECT_FALSE(HasFraming(bare));
    // One notification for each of the two portraits and none for the landscape images.
    EXPECT_EQ(dependent.calls.size(), 2u);

    dependent.calls.clear();
    {
        Responder responder([](TWindow* window) {
            ChoosePanelRadio(window, MakeOSType("anyo"));
            return kOK;
        });
        handler.ApplyZoomShiftColorSettingsToAllImages(source);
    }
    // Each image keeps its own turn: a record's, else the turn it is shown at.
    for (TImageFileObject* image : { landscape, bare }) {
        tImageProperties got = ReadFraming(image);
        // The landscape image had rotation 90 from Framing(12) and keeps it. The bare image had no
        // record, so its new one gets 0.
        EXPECT_EQ(got.rotation, image == bare ? 0.0f : 90.0f);
        // Rotation has been checked above. Making it equal here lets the byte comparison cover the
        // rest of the record.
        got.rotation = expected.rotation;
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
        EXPECT_EQ(ReadSaturation(image), 1.25f);
    }
    // Four listed images and four notifications: the source is counted too, as are both
    // orientations.
    EXPECT_EQ(dependent.Count(kZoomShiftColorReplaced), 4);
}

TEST_F(ApplySettings, ShiftZoomTakesOnlyTheFramingIntoImagesThatHaveARecord)
{
    TImageFileObject* source = Add("l1.jpg", false);
    TImageFileObject* other = Add("l2.jpg", false);
    TImageFileObject* bare = AddBare("l3.jpg", false);
    WriteFraming(source, Framing(7));
    tImageProperties own = Framing(20);
    // Framing gives the same rotation and crop values for each seed, so these are changed to tell
    // a copied field from a kept one. Cropping mode 2 must become 6, for instance, while rotation
    // 180 must not become 90.
    own.rotation = 180;
    own.croppingMode = 2;
    own.cropWhere = 3;
    own.hRatio = 8;
    WriteFraming(other, own);

    {
        Responder responder([](TWindow*) { return kOK; });
        handler.ApplyShiftZoomSettingsToAllImages(source);
    }
    // By these seeds the zoom goes from 22 to 9, while the classic colour keeps red 20 and gamma
    // -20 instead of taking 7 and -7.
    const tImageProperties from = Framing(7);
    const tImageProperties got = ReadFraming(other);
    EXPECT_EQ(got.offset.h, from.offset.h);
    EXPECT_EQ(got.offset.v, from.offset.v);
    EXPECT_EQ(got.zoom, from.zoom);
    EXPECT_EQ(got.croppingMode, from.croppingMode);
    EXPECT_EQ(got.hRatio, from.hRatio);
    EXPECT_EQ(got.vRatio, from.vRatio);
    EXPECT_EQ(got.cropWhere, from.cropWhere);
    EXPECT_EQ(got.rotation, 180); // its own
    EXPECT_EQ(std::memcmp(&got.colorAdjust, &own.colorAdjust, sizeof own.colorAdjust), 0);
    // An image without a framing record is passed over. The operation does not create one for it.
    EXPECT_FALSE(HasFraming(bare));
    EXPECT_TRUE(dependent.calls.empty());
}

TEST_F(ApplySettings, ColourToTheMarkedImagesGivesClassicValuesWhereThereIsARecordAndTheNewOnesToAll)
{
    TImageFileObject* source = Add("a.jpg", false);
    TImageFileObject* marked = Add("b.jpg", true);
    TImageFileObject* markedBare = AddBare("c.jpg", false);
    TImageFileObject* unmarked = Add("d.jpg", false);
    WriteFraming(source, Framing(9));
    WriteColour(source, 0.5f);
    WriteFraming(marked, Framing(21));
    WriteFraming(unmarked, Framing(22));
    marked->MarkImage(true);
    markedBare->MarkImage(true);
    const auto unmarkedBytes = vorltest::ReadFileBytes(folder + "/._d.jpg");

    // Runs without a Responder, as the marked images are the targets and no choice has to be
    // answered.
    handler.ApplyColorAdjustSettingsToAllImages(source, true);

    const tImageProperties got = ReadFraming(marked);
    const tImageProperties sourceFraming = Framing(9);
    // Red goes from 21 to the source's 9, while zoom stays at 23, the value of Framing(21).
    EXPECT_EQ(std::memcmp(&got.colorAdjust, &sourceFraming.colorAdjust, sizeof got.colorAdjust), 0);
    EXPECT_EQ(got.zoom, Framing(21).zoom); // the framing stays its own
    EXPECT_EQ(ReadSaturation(marked), 0.5f);
    EXPECT_EQ(ReadSaturation(markedBare), 0.5f);
    EXPECT_FALSE(HasFraming(markedBare));
    EXPECT_EQ(vorltest::ReadFileBytes(folder + "/._d.jpg"), unmarkedBytes);
    // Comparing the whole vector checks order and completeness. The image with a framing record is
    // notified of the classic values first and then of the colour record, the bare one only of the
    // latter. The source and the unmarked image do not appear.
    EXPECT_EQ(dependent.calls, (std::vector<std::pair<long, void*>> { { kImageSettingsReplaced, marked },
                                                                        { kColorSettingsApplied, marked },
                                                                        { kColorSettingsApplied, markedBare } }));
}

TEST_F(ApplySettings, NewColourGoesToEveryChosenImageOnlyWhileColourRecordsAreOn)
{
    TImageFileObject* source = Add("a.jpg", false);
    TImageFileObject* other = Add("b.jpg", true);
    TImageFileObject* marked = Add("c.jpg", false);
    WriteColour(source, 1.25f);
    WriteColour(other, 0.25f);

    {
        Responder responder([](TWindow*) { return kOK; });
        // No image is marked yet, so the confirmed window stands on all images. That is why the
        // source is rewritten and notified as well.
        handler.ApplyNewColorAdjustSettingsToAllImages(source, true);
    }
    for (TImageFileObject* image : { source, other, marked }) {
        EXPECT_EQ(ReadSaturation(image), 1.25f);
        EXPECT_EQ(Count(kImageSettingsReplaced, image), 1);
    }

    // From here the window would open on the marked images. The source gets a new saturation, 1.5,
    // so that a copy made despite the switched-off preference would change the snapshot.
    marked->MarkImage(true);
    WriteColour(source, 1.5f);
    getMyNewOneUpPrefs()->enableNewColorAdjust = 0;
    const auto before = Snapshot();
    dependent.calls.clear();
    {
        Responder responder([](TWindow*) { return kOK; });
        handler.ApplyNewColorAdjustSettingsToAllImages(source, true);
    }
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(dependent.calls.empty());
}

// ---- Chroma-key records and masks ------------------------------------------------------------------------

TEST_F(ApplySettings, KeySettingsAsTheBoxesChooseAndImagesWithoutARecordStartFromTheSettings)
{
    TImageFileObject* source = Add("src.jpg", false);
    TImageFileObject* keyed = Add("keyed.jpg", false);
    TImageFileObject* bare = AddBare("bare.jpg", false); // after `keyed`: it must not take keyed's bytes
    // The masks are placed so that each box has something to show: both targets have a junk mask
    // and the source has none, while only the source has an exclusion mask.
    ASSERT_EQ(writeMaskShapeList(Spec(keyed), kJunkMaskResourceID, OneShape("{{1, 2}, {3, 4}}"), "mask"), noErr);
    ASSERT_EQ(writeMaskShapeList(Spec(bare), kJunkMaskResourceID, OneShape("{{1, 2}, {3, 4}}"), "mask"), noErr);
    ASSERT_EQ(writeMaskShapeList(Spec(source), kExclusionMaskResourceID, OneShape("{{5, 6}, {7, 8}}"), "mask"), noErr);

    // Each image's own record: every byte its own.
    auto own = std::make_unique<tCKImageProperties>();
    own->imageProperties = Framing(4);
    own->imageProperties.rotation = 0;
    // The bytes wrap at 256, so index 37 gives 259, stored as 3. The settings below use i * 3 + 1.
    // The two patterns differ at each index, because 4 * i never leaves remainder 1 modulo 256, so
    // a coefficient byte that was not copied is noticed.
    for (std::size_t i = 0; i < sizeof own->coefficients; ++i)
        reinterpret_cast<UInt8*>(&own->coefficients)[i] = UInt8(i * 7);
    // Runs from 200 down to 101 and repeats, so none of these bytes is zero and a cleared byte
    // would stand out.
    for (std::size_t i = 0; i < sizeof own->chromaKeySettings; ++i)
        own->chromaKeySettings[i] = UInt8(200 - i % 100);
    // Has to follow the loop above, because the template name occupies the first bytes of
    // `chromaKeySettings`. It is a Pascal string: the length 5 comes first, then "Beach".
    own->keySettings.templateName[0] = 5;
    std::memcpy(own->keySettings.templateName + 1, "Beach", 5);
    saveCKPropertiesToFile(Spec(keyed), own.get());

    auto settings = std::make_unique<tCKImageProperties>();
    settings->imageProperties = Framing(8);
    for (std::size_t i = 0; i < sizeof settings->coefficients; ++i)
        reinterpret_cast<UInt8*>(&settings->coefficients)[i] = UInt8(i * 3 + 1);
    settings->keySettings.defocus = 3;
    settings->keySettings.inward = 1;
    settings->keySettings.shrink = 0.25f;
    settings->keySettings.templateName[0] = 3;
    std::memcpy(settings->keySettings.templateName + 1, "Sea", 3);

    auto read = [](TImageFileObject* image) {
        auto record = std::make_unique<tCKImageProperties>();
        EXPECT_TRUE(loadCKPropertiesFromFile(Spec(image), record.get()));
        return record;
    };
    // Compares whole records byte by byte, so a change to a field that no assertion names is found
    // too. It reports the offset of the first difference, from which the field can be worked out.
    auto same = [](const tCKImageProperties& a, const tCKImageProperties& b) {
        const auto* x = reinterpret_cast<const UInt8*>(&a);
        const auto* y = reinterpret_cast<const UInt8*>(&b);
        for (std::size_t i = 0; i < sizeof a; ++i)
            if (x[i] != y[i]) {
                ADD_FAILURE() << "first difference at byte " << i;
                return false;
            }
        return true;
    };

    // Only 'junk', from a source without a junk mask: the masks go, the
    // records are written unchanged (and the bare image gets the settings).
    {
        Responder responder(KeyChoice({ MakeOSType("junk") }));
        handler.ApplyCKSettingsToAllImages(settings.get(), Spec(source));
    }
    // The source has no junk mask, so applying 'junk' copies that absence and removes the masks of
    // both targets.
    EXPECT_FALSE(hasExternalMask(Spec(keyed)));
    EXPECT_FALSE(hasExternalMask(Spec(bare)));
    EXPECT_TRUE(same(*read(keyed), *own));
    EXPECT_TRUE(same(*read(bare), *settings));
    EXPECT_TRUE(dependent.calls.empty());

    // 'set3': the coefficients and the defocus, inward and shrink values;
    // every other byte (the template name at 11,008 too) stays.
    {
        Responder responder(KeyChoice({ MakeOSType("set3") }));
        handler.ApplyCKSettingsToAllImages(settings.get(), Spec(source));
    }
    // Starts as a copy of the image's own record and changes only what 'set3' covers. The
    // comparison then proves both what was copied and what was left alone.
    auto expected = std::make_unique<tCKImageProperties>(*own);
    expected->coefficients = settings->coefficients;
    expected->keySettings.defocus = 3;
    expected->keySettings.inward = 1;
    expected->keySettings.shrink = 0.25f;
    EXPECT_TRUE(same(*read(keyed), *expected));
    // The same bytes seen through the raw array: the length byte 5 and then "Beach", not the 3 and
    // "Sea" of the settings.
    EXPECT_EQ(read(keyed)->chromaKeySettings[0], 5);
    EXPECT_EQ(std::memcmp(read(keyed)->chromaKeySettings + 1, "Beach", 5), 0);

    // 'set1' and 'set2': offset and zoom, the classic values and the
    // source's colour record (1360 each).
    WriteColour(source, 0.875f);
    {
        Responder responder(KeyChoice({ MakeOSType("set1"), MakeOSType("set2") }));
        handler.ApplyCKSettingsToAllImages(settings.get(), Spec(source));
    }
    const auto framed = read(keyed);
    EXPECT_EQ(framed->imageProperties.offset.h, settings->imageProperties.offset.h);
    // Zoom 10 from Framing(8) replaces the image's own 6. Likewise red 8 replaces 4.
    EXPECT_EQ(framed->imageProperties.zoom, settings->imageProperties.zoom);
    EXPECT_EQ(framed->imageProperties.cropWhere, own->imageProperties.cropWhere);
    EXPECT_EQ(framed->imageProperties.colorAdjust.red, settings->imageProperties.colorAdjust.red);
    EXPECT_EQ(ReadSaturation(keyed), 0.875f);
    EXPECT_EQ(ReadSaturation(bare), 0.875f);
    // The notifications are not cleared between the runs of this test, so a count of 1 also shows
    // that the 'junk' and 'set3' runs sent none of this kind for the image.
    EXPECT_EQ(Count(kImageSettingsReplaced, keyed), 1);

    // 'excl' from a source holding an exclusion mask: every chosen image
    // gets it; marked images only.
    keyed->MarkImage(true);
    {
        // The selection is passed explicitly, because KeyChoice would otherwise choose 'alli'
        // whatever the window opened on.
        Responder responder(KeyChoice({ MakeOSType("excl") }, MakeOSType("mari")));
        handler.ApplyCKSettingsToAllImages(settings.get(), Spec(source));
    }
    EXPECT_TRUE(hasExclusionMask(Spec(keyed)));
    EXPECT_FALSE(hasExclusionMask(Spec(bare)));
}

// ---- Keyed composites ---------------------------------------------------------------------------------------

// The page of the tests: a picture of 30 x 20 for every image it renders.
class FakePage : public KeyedCompositePage {
public:
    // Static, because the finder makes a new page for each request and the test has no access to
    // that object. The values outlive a test, so SetUp resets them.
    static inline bool hasImage = true;
    static inline std::vector<std::string> rendered;
    static inline std::string templateName = "Beach Sunset.tmpl";
    bool HasImage() const override { return hasImage; }
    CStr255_AC TemplateName() const override { return CStr255_AC(templateName.c_str()); }
    GWorldPtr Render(TImageFileObject* image) override
    {
        rendered.push_back(image->GetFileName().ToUtf8());
        // A Rect lists top, left, bottom and right, so this is 30 wide and 20 high. That differs
        // from the 60 x 40 and 40 x 60 source files, so the size shows where the saved picture
        // came from.
        Rect bounds { 0, 0, 20, 30 };
        return myNewGWorld(&bounds);
    }
};

std::unique_ptr<KeyedCompositePage> FindFakePage() { return std::make_unique<FakePage>(); }

// Adds a page finder that yields FakePage and a destination folder to the sitting of the base
// fixture. Both hooks it touches are global, so TearDown removes them before the base restores the
// preferences.
class KeyedComposites : public ApplySettings {
protected:
    void SetUp() override
    {
        ApplySettings::SetUp();
        FakePage::hasImage = true;
        FakePage::rendered.clear();
        FakePage::templateName = "Beach Sunset.tmpl";
        setKeyedCompositePageFinder(FindFakePage);
        destination = filetest::Scratch("composites");
    }
    void TearDown() override
    {
        setKeyedCompositePageFinder(nullptr);
        // The failing-write test clears this itself. Repeating it here covers a test that ends
        // early, since a sync left failing would break later writes.
        SetAtomicFileSyncForTesting(nullptr);
        ApplySettings::TearDown();
    }
    std::string destination;
};

TEST_F(KeyedComposites, NothingWithoutThePageAndAMessageWithoutItsImage)
{
    Add("IMG_0001.JPG", false)->MarkImage(true);
    vorltest::FileDialogResponder dialogs;
    // Without a finder there is no page, and the command ends silently. With a page that has no
    // image, further down, it gives a message, but in neither case does it ask for a folder or
    // render.
    setKeyedCompositePageFinder(nullptr);
    handler.SaveMarkedFilesAsCK();
    EXPECT_TRUE(alerts.Messages().empty());

    setKeyedCompositePageFinder(FindFakePage);
    FakePage::hasImage = false;
    handler.SaveMarkedFilesAsCK();
    EXPECT_EQ(alerts.Messages(), std::vector<std::string> { "Please load an image first!" });
    EXPECT_TRUE(dialogs.Records().empty());
    EXPECT_TRUE(FakePage::rendered.empty());
}

TEST_F(KeyedComposites, EachMarkedImageBecomesAJPEGNamedAfterTheTemplateWithItsOrderAndAPlainFraming)
{
    TImageFileObject* first = Add("IMG_0001.JPG", false);
    Add("IMG_0002.JPG", false); // not marked
    TImageFileObject* dotless = Add("NODOT", true);
    ASSERT_EQ(handler.GetFileList()->GetSize(), 3);
    first->MarkImage(true);
    dotless->MarkImage(true);
    Order order {};
    readStudentOrderFile(Spec(first), order.data());
    // A recognisable quantity in the first slot, looked for again in the composite's order. The
    // image "NODOT" is given no order.
    order[0].quantity = 3;
    writeStudentOrderFile(Spec(first), order.data());

    vorltest::FileDialogResponder dialogs;
    // One answer serves the whole run: the composites of both marked images go to this folder.
    dialogs.AnswerPath(destination);
    handler.SaveMarkedFilesAsCK();

    EXPECT_EQ(FakePage::rendered, (std::vector<std::string> { "IMG_0001.JPG", "NODOT" }));
    // The image name without its extension, an underscore, the template name without ".tmpl", then
    // the image's extension: "IMG_0001" and "Beach Sunset" give "IMG_0001_Beach Sunset.JPG".
    const std::string composite = destination + "/IMG_0001_Beach Sunset.JPG";
    ASSERT_TRUE(filetest::Exists(composite));
    const vorltest::DecodedImage decoded = vorltest::DecodeJPEG(composite);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.width, 30);
    EXPECT_EQ(decoded.height, 20);
    EXPECT_EQ(decoded.xDpi, 72);
    // For "NODOT", which has no dot, the part before the underscore is empty and no extension
    // follows.
    EXPECT_TRUE(filetest::Exists(destination + "/_Beach Sunset"));
    EXPECT_FALSE(filetest::Exists(destination + "/IMG_0002_Beach Sunset.JPG"));

    const FSSpec compositeSpec = filetest::ItemSpec(destination, "IMG_0001_Beach Sunset.JPG");
    tImageProperties framing {};
    ASSERT_TRUE(loadPropertiesFromFile(compositeSpec, &framing));
    // The composite gets a framing of its own, not the source's: cropping mode 1, ratio 5 to 7,
    // `cropWhere` 1 and zero for offset, zoom, rotation and colour.
    tImageProperties expected {};
    expected.croppingMode = 1;
    expected.hRatio = 5.0f;
    expected.vRatio = 7.0f;
    expected.cropWhere = 1;
    EXPECT_EQ(std::memcmp(&framing, &expected, sizeof framing), 0);

    Order copied {};
    ASSERT_TRUE(readStudentOrderFile(compositeSpec, copied.data()));
    EXPECT_EQ(copied[0].quantity, 3);
    // An order file is named after its image plus ".i".
    EXPECT_FALSE(filetest::Exists(destination + "/_Beach Sunset.i")); // its image has no order
}

// Two templates of one category name their composites apart, and a
// composite of a name that exists never replaces the earlier one.
TEST_F(KeyedComposites, CompositesOfTwoTemplatesOrOfAgainNeverMeetUnderOneName)
{
    Add("IMG_0001.JPG", false)->MarkImage(true);
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(destination);
    handler.SaveMarkedFilesAsCK();
    const auto sunset = vorltest::ReadFileBytes(destination + "/IMG_0001_Beach Sunset.JPG");
    ASSERT_FALSE(sunset.empty());
    FakePage::templateName = "Beach Palms.tmpl";
    // Each save asks for the folder again, so one answer is queued before each run.
    dialogs.AnswerPath(destination);
    handler.SaveMarkedFilesAsCK();
    FakePage::templateName = "Beach Sunset.tmpl";
    dialogs.AnswerPath(destination);
    handler.SaveMarkedFilesAsCK();
    std::set<std::string> names;
    // Skips the "._" sidecars, which carry the .JPG extension as well, and the order files. The
    // set makes the directory order irrelevant.
    for (const auto& entry : std::filesystem::directory_iterator(destination))
        if (entry.path().filename().string().rfind("._", 0) != 0
            && entry.path().extension() == ".JPG")
            names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string> { "IMG_0001_Beach Sunset.JPG", "IMG_0001_Beach Palms.JPG",
                                              "IMG_0001_Beach Sunset copy.JPG" }));
    // The third run used the first template again and had to take the name with " copy", leaving
    // the first file's bytes as they were.
    EXPECT_EQ(vorltest::ReadFileBytes(destination + "/IMG_0001_Beach Sunset.JPG"), sunset);
}

TEST_F(KeyedComposites, AFailedWriteKeepsTheEarlierCompositeAndWritesNoOrder)
{
    TImageFileObject* image = Add("IMG_0001.JPG", false);
    image->MarkImage(true);
    Order order {};
    readStudentOrderFile(Spec(image), order.data());
    // Gives the image an order file, so that a composite without one below results from the failed
    // write and not from there being nothing to copy.
    writeStudentOrderFile(Spec(image), order.data());
    const std::string composite = destination + "/IMG_0001_Beach Sunset.JPG";
    // Written as plain bytes with no framing record, so a record found at the end could only come
    // from the failed run.
    vorltest::WriteFileBytes(composite, imagefixtures::MakeJPEG(8, 8));
    const auto earlier = vorltest::ReadFileBytes(composite);

    // Makes each sync report an I/O error, so the write fails before the new file can take effect.
    SetAtomicFileSyncForTesting([](int, bool) { return EIO; });
    vorltest::FileDialogResponder dialogs;
    dialogs.AnswerPath(destination);
    handler.SaveMarkedFilesAsCK();
    SetAtomicFileSyncForTesting(nullptr);

    EXPECT_EQ(vorltest::ReadFileBytes(composite), earlier);
    EXPECT_FALSE(filetest::Exists(composite + ".i"));
    // The wanted name is taken, so a successful run would have used this one. The failure must not
    // leave a file here either.
    EXPECT_FALSE(filetest::Exists(destination + "/IMG_0001_Beach Sunset copy.JPG"));
    tImageProperties framing {};
    EXPECT_FALSE(loadPropertiesFromFile(filetest::ItemSpec(destination, "IMG_0001_Beach Sunset.JPG"), &framing));
}

} // namespace
