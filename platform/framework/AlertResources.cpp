/*
 * Serves alert definitions read from the bundle's alerts.json and fills in the parameters of alert
 * texts. GetAlertResource holds gMutex while it compares the bundle cache generation with the one
 * last loaded, reloads the map through LoadLocked when they differ, and copies the entry out.
 * ParseAlert checks each entry by itself, so a bad one is logged and left out while the others
 * stay usable. ExpandAlertText works on its arguments alone and needs no lock.
 */
#include "framework/AlertResources.h"

#include "system/Bundle.h"
#include "system/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace {

std::mutex gMutex;
unsigned gGeneration { 0 };
std::map<short, AlertResource> gAlerts;

bool ReadItem(const QJsonValue& v, short& out)
{
    if (!v.isDouble())
        return false;
    double d = v.toDouble();
    // The range first: converting a number out of an int's range is undefined.
    if (!(d >= 1 && d <= SHRT_MAX) || d != std::trunc(d))
        return false;
    // What remains is a whole number from 1 to 32767, so the cast loses nothing; 0 and 2.5 were
    // turned away above.
    out = short(d);
    return true;
}

// Checks one entry completely; `why` says what is wrong.
bool ParseAlert(short id, const QJsonObject& o, AlertResource& a, QString& why)
{
    // Refusing unknown keys exposes a misspelt "cancel", which would otherwise pass for an
    // optional key left out.
    static const std::set<QString> known { "kind", "text", "buttons", "default", "cancel" };
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.count(it.key())) {
            why = "unknown key \"" + it.key() + "\"";
            return false;
        }
    a.id = id;
    QString kind = o.value("kind").toString();
    if (kind == "note")
        a.kind = AlertKind::Note;
    else if (kind == "caution")
        a.kind = AlertKind::Caution;
    else if (kind == "stop")
        a.kind = AlertKind::Stop;
    else {
        why = "kind must be note, caution or stop";
        return false;
    }
    if (!o.value("text").isString()) {
        why = "text missing";
        return false;
    }
    a.text = o.value("text").toString().toStdString();
    const QJsonArray buttons = o.value("buttons").toArray();
    if (buttons.isEmpty()) {
        why = "no buttons";
        return false;
    }
    std::set<short> items;
    for (const QJsonValue& b : buttons) {
        QJsonObject bo = b.toObject();
        AlertButton button;
        // With item and text both present, a size of 2 leaves no room for any other key.
        if (!ReadItem(bo.value("item"), button.item) || !bo.value("text").isString() || bo.size() != 2) {
            why = "a button needs exactly an item number (1-32767) and a text";
            return false;
        }
        if (!items.insert(button.item).second) {
            why = "two buttons with item " + QString::number(button.item);
            return false;
        }
        button.text = bo.value("text").toString().toStdString();
        a.buttons.push_back(std::move(button));
    }
    // Both keys are optional, and an absent one leaves its field at its initial value. The check
    // needs the full set of button items, so it comes after the button loop.
    for (auto [key, field] : { std::pair { "default", &a.defaultItem }, std::pair { "cancel", &a.cancelItem } }) {
        if (!o.contains(key))
            continue;
        if (!ReadItem(o.value(key), *field) || !items.count(*field)) {
            why = QString(key) + " must be the item of one of the buttons";
            return false;
        }
    }
    return true;
}

void LoadLocked()
{
    // Clearing first means that an unreadable file leaves no alerts at all, not those of the
    // previous load.
    gAlerts.clear();
    std::string path = GetBundleResourcesPath() + "/alerts.json";
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        NSLog("alerts.json not read: %s", file.errorString().toUtf8().constData());
        return;
    }
    QJsonParseError error {};
    QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        NSLog("alerts.json not read: %s",
            error.error != QJsonParseError::NoError ? error.errorString().toUtf8().constData() : "not an object");
        return;
    }
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it) {
        bool ok = false;
        int id = it.key().toInt(&ok);
        AlertResource alert;
        QString why;
        if (!ok || id < SHRT_MIN || id > SHRT_MAX)
            why = "not an alert number";
        else if (!it.value().isObject())
            why = "not an object";
        else if (ParseAlert(short(id), it.value().toObject(), alert, why))
            gAlerts[short(id)] = std::move(alert);
        // An empty reason means the entry was stored, so each failing path in ParseAlert must set
        // one or the entry vanishes without a log line.
        if (!why.isEmpty())
            NSLog("alerts.json: alert \"%s\" ignored: %s", it.key().toUtf8().constData(), why.toUtf8().constData());
    }
}

} // namespace

bool GetAlertResource(short id, AlertResource& out)
{
    std::lock_guard<std::mutex> lock(gMutex);
    unsigned generation = BundleCacheGeneration();
    if (generation != gGeneration) {
        LoadLocked();
        // Recorded even after a failed load, so a missing file is not tried and logged again until
        // the generation changes.
        gGeneration = generation;
    }
    auto it = gAlerts.find(id);
    if (it == gAlerts.end())
        return false;
    out = it->second;
    return true;
}

std::string ExpandAlertText(std::string_view text, const std::string (&params)[4])
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // If params[1] is "Disk", then "^1 full" becomes "Disk full". A caret at the end or before
        // another character stays, and inserted text is not scanned again, so a "^0" inside a
        // parameter is kept literally.
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += params[text[i + 1] - '0'];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
