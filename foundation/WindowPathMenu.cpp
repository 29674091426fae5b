/*
 * Turns a path into a list of the item and its parent folders, has the responder or else a popup
 * menu pick an entry by its 1-based number, and opens that entry's path as a file URL.
 */
#include "foundation/WindowPathMenu.h"

#include "system/Workspace.h"

#include <QCursor>
#include <QMenu>
#include <QUrl>

#include <filesystem>
#include <utility>
#include <vector>

namespace {

PathPopupResponder& PathResponder()
{
    static PathPopupResponder responder;
    return responder;
}

// The item and the folders above it, each with its name as listed and its
// path.
std::vector<std::pair<QString, QString>> PathEntries(const std::string& path)
{
    std::vector<std::pair<QString, QString>> entries;
    // For "/a/b" the entries are "b", "a" and "/". The root is its own parent, so without the
    // break below the loop would never end; a relative path ends at an empty parent instead.
    for (std::filesystem::path p(path); !p.empty(); p = p.parent_path()) {
        const std::string name = p.filename().string();
        // The root has no filename and is listed by its path.
        entries.emplace_back(QString::fromStdString(name.empty() ? p.string() : name), QString::fromStdString(p.string()));
        if (p == p.parent_path())
            break;
    }
    return entries;
}

} // namespace

void SetPathPopupResponder(PathPopupResponder responder)
{
    PathResponder() = std::move(responder);
}

int ShowWindowPathMenu(const std::string& path, bool openItem)
{
    const std::vector<std::pair<QString, QString>> entries = PathEntries(path);
    if (entries.empty())
        return 0;
    QStringList names;
    for (const auto& entry : entries)
        names << entry.first;
    int chosen = 0;
    if (PathResponder()) {
        chosen = PathResponder()(names);
    } else {
        QMenu menu;
        for (int i = 0; i < names.size(); ++i)
            menu.addAction(names[i])->setData(i + 1);
        if (QAction* action = menu.exec(QCursor::pos()))
            chosen = action->data().toInt();
    }
    // Also turns away an out-of-range answer from the responder before it is used as an index.
    if (chosen < 1 || chosen > int(entries.size()))
        return 0;
    if (chosen > 1 || openItem)
        WorkspaceOpenURL(QUrl::fromLocalFile(entries[std::size_t(chosen - 1)].second).toString());
    return chosen;
}
