// The application's JSON resources: the same bytes as a view resource (built
// into views and a window), as alerts.json (every alert it names) and as
// strings.json (every list it names).
#include "FuzzSupport.h"

#include "app/ViewClassRegistration.h"
#include "base/MacException_AC.h"
#include "framework/AlertResources.h"
#include "framework/View.h"
#include "framework/ViewResources.h"
#include "framework/Window.h"
#include "system/Bundle.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <memory>

namespace {

// Names the file written under views/ and is also the id that both the view and the window are
// built from, so the three uses must agree.
constexpr short kViewID = 9990;

// The numbers that a JSON object's keys name.
std::vector<short> NumberedKeys(const uint8_t* data, size_t size)
{
    std::vector<short> ids;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return ids;
    const QJsonObject object = doc.object();
    // The limit of 64 counts accepted ids, not keys, which bounds the lookups made for one input.
    for (auto it = object.begin(); it != object.end() && ids.size() < 64; ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        // The range is checked before narrowing: a key "40000" converts to int but would wrap to
        // -25536 as a short, so it is skipped.
        if (ok && id >= SHRT_MIN && id <= SHRT_MAX)
            ids.push_back(short(id));
    }
    return ids;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::EnsureQtApplication();
    // Runs once per process; the resources path must be set and the classes registered before any
    // view is built.
    static const std::string folder = [] {
        const std::string path = vorlfuzz::Home() + "/resources";
        std::filesystem::create_directories(path + "/views");
        SetBundleResourcesPath(path);
        RegisterMacAppClasses();
        return path;
    }();
    vorlfuzz::WriteFile(folder + "/views/" + std::to_string(kViewID) + ".json", data, size);
    vorlfuzz::WriteFile(folder + "/alerts.json", data, size);
    vorlfuzz::WriteFile(folder + "/strings.json", data, size);
    // The process serves many inputs, so without this the lookups below could answer from the
    // previous input's files.
    ResetBundleCaches();

    try {
        // The unique_ptr deletes whatever was built. A CMacException_AC counts as a refusal of the
        // resource; any other exception escapes and ends the run.
        std::unique_ptr<TView> root(DoCreateViews(nullptr, nullptr, kViewID));
    } catch (const CMacException_AC&) {
    }
    try {
        std::unique_ptr<TWindow> window(NewTemplateWindow(kViewID, nullptr));
    } catch (const CMacException_AC&) {
    }

    const std::string params[4] = { "zero", "one", "two", "three" };
    for (short id : NumberedKeys(data, size)) {
        AlertResource alert;
        if (GetAlertResource(id, alert))
            ExpandAlertText(alert.text, params);
        Str255 text;
        // String lists count from 1, so index 0 lies before the first string, and SHRT_MAX below
        // asks far past the end of ordinary lists.
        for (short index = 0; index <= 4; ++index)
            GetIndString(text, id, index);
        GetIndString(text, id, SHRT_MAX);
    }
    return 0;
}
