/*
 * Loads cursors by id, keeps them for the life of the process and shows one at a time through Qt's
 * application-wide override cursor. GetCursor fills the cache that SetCursor later looks in, and
 * both work on the one shared CursorState. An id that was never loaded is shown by SetCursor as a
 * built-in Qt shape.
 */
#include "Cursors.h"

#include "system/Bundle.h"
#include "system/Log.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>

#include <map>
#include <memory>

namespace {

struct LoadedCursor {
    Cursor cursor;
    // A CursHandle is the address of this field, so a LoadedCursor must stay where it is once
    // handed out; the map holds it by unique_ptr for that reason.
    Cursor* pointer { &cursor };
    QCursor qcursor;
};

struct CursorState {
    std::map<short, std::unique_ptr<LoadedCursor>> cursors;
    unsigned generation { ~0u };
    QJsonObject table;
    short current { kArrowCursorID };
};

CursorState& state()
{
    static CursorState s;
    return s;
}

void reloadTableIfNeeded()
{
    CursorState& s = state();
    if (s.generation == BundleCacheGeneration())
        return;
    // Recorded before the file is read, so a missing or invalid cursors.json is not tried again
    // until the generation changes.
    s.generation = BundleCacheGeneration();
    s.table = QJsonObject();
    QFile file(QString::fromStdString(GetBundleResourcesPath() + "/cursors.json"));
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject())
            s.table = doc.object();
        else
            NSLog("cursors.json is not valid");
    }
}

QCursor builtIn(short id)
{
    switch (id) {
    case iBeamCursor: return QCursor(Qt::IBeamCursor);
    case crossCursor: return QCursor(Qt::CrossCursor);
    case plusCursor: return QCursor(Qt::CrossCursor);
    case watchCursor: return QCursor(Qt::WaitCursor);
    default: return QCursor(Qt::ArrowCursor);
    }
}

} // namespace

CursHandle GetCursor(short cursorID)
{
    reloadTableIfNeeded();
    CursorState& s = state();
    auto it = s.cursors.find(cursorID);
    if (it != s.cursors.end())
        return &it->second->pointer;

    auto loaded = std::make_unique<LoadedCursor>();
    loaded->cursor.id = cursorID;
    if (cursorID >= iBeamCursor && cursorID <= watchCursor) {
        loaded->qcursor = builtIn(cursorID);
    } else {
        const QString path = QString::fromStdString(GetBundleResourcesPath()) + "/cursors/" +
                             QString::number(cursorID) + ".png";
        QPixmap pixmap(path);
        // A failed load is not cached, so a later call looks for the file again.
        if (pixmap.isNull())
            return nullptr;
        const QJsonArray hot = s.table.value(QString::number(cursorID)).toObject().value("hotSpot").toArray();
        // A "hotSpot" of [3, 5] gives h 3 and v 5; a missing entry, or one without exactly two
        // elements, gives 0, 0.
        loaded->cursor.hotSpot.h = static_cast<SInt16>(hot.size() == 2 ? hot[0].toInt() : 0);
        loaded->cursor.hotSpot.v = static_cast<SInt16>(hot.size() == 2 ? hot[1].toInt() : 0);
        loaded->qcursor = QCursor(pixmap, loaded->cursor.hotSpot.h, loaded->cursor.hotSpot.v);
    }
    loaded->pointer = &loaded->cursor;
    CursHandle handle = &loaded->pointer;
    s.cursors[cursorID] = std::move(loaded);
    return handle;
}

void SetCursor(const Cursor* cursor)
{
    CursorState& s = state();
    const short id = cursor ? cursor->id : short(kArrowCursorID);
    if (id == s.current)
        return;
    s.current = id;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The old override is popped before a new one is pushed, so these calls leave at most one on
    // Qt's stack; the arrow is shown by having none.
    QApplication::restoreOverrideCursor();
    if (id == kArrowCursorID)
        return;
    auto it = s.cursors.find(id);
    QApplication::setOverrideCursor(it != s.cursors.end() ? it->second->qcursor : builtIn(id));
}

void InitCursor()
{
    static const Cursor arrow;
    SetCursor(&arrow);
}

short GetCurrentCursorID()
{
    return state().current;
}
