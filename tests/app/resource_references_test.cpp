// Every alert, view, string list and menu number the program's code refers
// to is in the application's resources (resources/). The sources of every
// layer are scanned for
// - the calls that take such a number, when they are given a number or a
//   named constant (a variable is passed on from a caller, which the second
//   rule sees);
// - the constants whose names say what they number (kDeleteOldSittingAlert,
//   kMessagesList, kPrintMenu, kPreviewWindowViewID …): wrappers such as an
//   "ask about this item" helper pass them on to the calls.
// A number found by either rule must be in the resources, or be one of the
// exceptions below, each with its reason.

#include "base/MacRoman.h"
#include "framework/AlertResources.h"
#include "support/TestEnvironment.h"
#include "system/Bundle.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Kind { alert, view, stringList, menu };

const char* NameOf(Kind kind)
{
    switch (kind) {
    case Kind::alert:
        return "alert";
    case Kind::view:
        return "view";
    case Kind::stringList:
        return "string list";
    case Kind::menu:
        return "menu";
    }
    return "?";
}

// The calls that take a resource number, and which argument (from 0) it is.
struct ResourceCall {
    const char* name;
    int argument;
    Kind kind;
};
const ResourceCall kCalls[] = {
    { "MacAppAlert", 0, Kind::alert },
    { "myMacAppAlert", 0, Kind::alert },
    { "Alert", 0, Kind::alert },
    { "NewTemplateWindow", 0, Kind::view },
    { "DoCreateViews", 2, Kind::view },
    { "makeWindowOfView", 0, Kind::view },
    { "PosePanelDialog", 0, Kind::view },
    { "GetIndString", 1, Kind::stringList },
    { "DisplayNormalMessage", 0, Kind::stringList }, // the (list, index) form; a text is no number
    { "DisplayWarningMessage", 0, Kind::stringList },
    { "MessageAlert", 0, Kind::stringList },
    { "GetMenuHandle", 0, Kind::menu },
    { "GetMenu", 0, Kind::menu },
    { "FindStringInResourceMenu", 1, Kind::menu },
    { "SetMenuItemState", 0, Kind::menu },
    { "ChooseMenuItem", 0, Kind::menu },
    { "InstallNewMenu", 0, Kind::menu },
    { "PathToMenu", 1, Kind::menu },
};

// The endings of constant names that number a resource of a kind.
struct NameRule {
    const char* suffix;
    Kind kind;
};
const NameRule kNameRules[] = {
    { "Alert", Kind::alert },
    { "AlertID", Kind::alert },
    { "WindowID", Kind::view },
    { "ViewID", Kind::view },
    { "DialogID", Kind::view },
    { "ViewResource", Kind::view },
    { "ViewResourceID", Kind::view },
    { "WindowResource", Kind::view },
    { "List", Kind::stringList },
    { "ListID", Kind::stringList },
    { "Messages", Kind::stringList },
    { "MessagesID", Kind::stringList },
    { "Strings", Kind::stringList },
    { "StringList", Kind::stringList },
    { "Menu", Kind::menu },
    { "MenuID", Kind::menu },
};

// Numbers the code refers to that are not in the resources yet, on purpose.
struct Exception {
    Kind kind;
    int number;
    const char* reason;
};
// None at present; a number added here must come with its resource later.
const std::vector<Exception> kExceptions;

struct SourceFile {
    std::string path; // relative to the source folder
    std::string text; // comments and the contents of string and character literals blanked
};

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Blanks comments and the insides of literals, keeping the line breaks, so
// that neither a commented-out call nor a text is read as code.
std::string Blanked(const std::string& s)
{
    std::string out = s;
    std::size_t i = 0;
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            std::size_t end = s.find('\n', i);
            end = end == std::string::npos ? s.size() : end;
            blank(i, end);
            i = end;
        } else if (s.compare(i, 2, "/*") == 0) {
            std::size_t end = s.find("*/", i + 2);
            end = end == std::string::npos ? s.size() : end + 2;
            blank(i, end);
            i = end;
        } else if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"' && (i == 0 || !IsIdentifierChar(s[i - 1]))) {
            const std::size_t open = s.find('(', i + 2);
            if (open == std::string::npos)
                break;
            const std::string closing = ")" + s.substr(i + 2, open - i - 2) + "\"";
            std::size_t end = s.find(closing, open);
            end = end == std::string::npos ? s.size() : end + closing.size();
            blank(i + 2, end - 1);
            i = end;
        } else if (s[i] == '"' || (s[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
            // (a quote after a digit is a digit separator: 1'000)
            const char quote = s[i];
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != quote && s[k] != '\n')
                k += s[k] == '\\' ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

std::string Trimmed(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool ReadInteger(const std::string& s, int& value)
{
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i >= s.size())
        return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(s[k])))
            return false;
    value = std::stoi(s);
    return true;
}

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

int LineOf(const std::string& text, std::size_t position)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(position), '\n'));
}

class Scanner {
public:
    std::vector<SourceFile> files;
    // Constant name -> value -> the files that define it with that value.
    std::map<std::string, std::map<int, std::set<std::size_t>>> constants;

    void ReadConstants()
    {
        for (std::size_t f = 0; f < files.size(); ++f) {
            const std::string& t = files[f].text;
            for (std::size_t i = 0; i + 2 < t.size(); ++i) {
                if (t[i] != 'k' || !std::isupper(static_cast<unsigned char>(t[i + 1])) || (i > 0 && IsIdentifierChar(t[i - 1])))
                    continue;
                std::size_t k = i;
                while (k < t.size() && IsIdentifierChar(t[k]))
                    ++k;
                const std::string name = t.substr(i, k - i);
                while (k < t.size() && std::isspace(static_cast<unsigned char>(t[k])))
                    ++k;
                if (k + 1 >= t.size() || t[k] != '=' || t[k + 1] == '=')
                    continue;
                ++k;
                std::size_t end = k;
                while (end < t.size() && !std::strchr(";,}", t[end]) && t[end] != '\n')
                    ++end;
                int value = 0;
                const std::string number = Trimmed(t.substr(k, end - k));
                if (end < t.size() && std::strchr(";,}", t[end]) && !number.empty() && ReadInteger(number, value))
                    constants[name][value].insert(f);
                i = k - 1;
            }
        }
    }

    // The value of an argument: a number, or a constant (qualified or not)
    // defined in the same file, or with one value everywhere, or in the file
    // of the class that qualifies it. False for anything else.
    bool Resolve(const std::string& argument, std::size_t file, int& value) const
    {
        const std::string a = Trimmed(argument);
        if (a.empty())
            return false;
        if (ReadInteger(a, value))
            return true;
        std::string qualifier;
        std::string name = a;
        if (const std::size_t colons = a.rfind("::"); colons != std::string::npos) {
            qualifier = a.substr(0, colons);
            if (const std::size_t outer = qualifier.rfind("::"); outer != std::string::npos)
                qualifier = qualifier.substr(outer + 2);
            name = a.substr(colons + 2);
        }
        for (char c : name)
            if (!IsIdentifierChar(c))
                return false;
        const auto found = constants.find(name);
        if (found == constants.end())
            return false;
        const auto& values = found->second;
        if (values.size() == 1) {
            value = values.begin()->first;
            return true;
        }
        for (const auto& [v, where] : values)
            if (where.count(file)) {
                value = v;
                return true;
            }
        if (qualifier.empty())
            return false;
        for (const auto& [v, where] : values)
            for (std::size_t f : where) {
                const std::string& t = files[f].text;
                if (t.find("class " + qualifier) != std::string::npos || t.find("struct " + qualifier) != std::string::npos) {
                    value = v;
                    return true;
                }
            }
        return false;
    }
};

// The arguments of the call whose "(" is at `open`, split at the commas of
// its own level.
std::vector<std::string> ArgumentsAt(const std::string& t, std::size_t open)
{
    std::vector<std::string> arguments;
    std::string current;
    int depth = 0;
    for (std::size_t i = open + 1; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '(' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == ']' || c == '}') {
            if (depth == 0) {
                arguments.push_back(current);
                return arguments;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    return {};
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

QJsonObject ReadJsonObject(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The folders of the layers, as layers.txt lists them.
std::vector<std::string> LayerFolders(const std::string& source)
{
    std::vector<std::string> folders;
    std::istringstream lines(ReadFile(source + "/layers.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string level, library, rest;
        words >> level >> library;
        std::getline(words, rest);
        rest = Trimmed(rest);
        std::size_t start = 0;
        while (start <= rest.size()) {
            const std::size_t bar = rest.find('|', start);
            const std::string folder = Trimmed(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (!folder.empty())
                folders.push_back(folder);
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
    }
    return folders;
}

} // namespace

TEST(ResourceReferences, EveryAlertViewStringListAndMenuTheCodeRefersToIsInTheResources)
{
    const std::string source = VORL_SOURCE_DIR;
    const std::string resources = vorltest::SourceResourcesPath();
    SetBundleResourcesPath(resources);

    Scanner scanner;
    const std::vector<std::string> folders = LayerFolders(source);
    ASSERT_GE(folders.size(), 10u) << "layers.txt not read";
    for (const std::string& folder : folders) {
        if (!fs::is_directory(source + "/" + folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(source + "/" + folder)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                scanner.files.push_back({ fs::relative(entry.path(), source).string(), Blanked(ReadFile(entry.path())) });
        }
    }
    ASSERT_GE(scanner.files.size(), 100u);
    scanner.ReadConstants();

    // What the resources hold.
    std::set<int> views, stringLists, menus;
    for (const auto& entry : fs::directory_iterator(resources + "/views"))
        if (entry.path().extension() == ".json")
            views.insert(std::stoi(entry.path().stem().string()));
    for (const QString& key : ReadJsonObject(resources + "/strings.json").keys())
        stringLists.insert(key.toInt());
    for (const QString& key : ReadJsonObject(resources + "/menus.json").value("menus").toObject().keys())
        menus.insert(key.toInt());
    auto exists = [&](Kind kind, int number) {
        switch (kind) {
        case Kind::alert: {
            AlertResource alert;
            return GetAlertResource(static_cast<short>(number), alert); // a broken entry counts as missing
        }
        case Kind::view:
            return views.count(number) > 0;
        case Kind::stringList:
            return stringLists.count(number) > 0;
        case Kind::menu:
            return menus.count(number) > 0;
        }
        return false;
    };

    std::map<std::pair<Kind, int>, std::vector<std::string>> references; // -> where
    for (std::size_t f = 0; f < scanner.files.size(); ++f) {
        const std::string& t = scanner.files[f].text;
        for (const ResourceCall& call : kCalls) {
            const std::string name = call.name;
            for (std::size_t at = t.find(name); at != std::string::npos; at = t.find(name, at + 1)) {
                if ((at > 0 && IsIdentifierChar(t[at - 1])) || (at + name.size() < t.size() && IsIdentifierChar(t[at + name.size()])))
                    continue;
                std::size_t open = at + name.size();
                while (open < t.size() && std::isspace(static_cast<unsigned char>(t[open])))
                    ++open;
                if (open >= t.size() || t[open] != '(')
                    continue;
                const std::vector<std::string> arguments = ArgumentsAt(t, open);
                int number = 0;
                if (static_cast<int>(arguments.size()) > call.argument && scanner.Resolve(arguments[call.argument], f, number))
                    references[{ call.kind, number }].push_back(
                        scanner.files[f].path + ":" + std::to_string(LineOf(t, at)) + " " + name + "(" + Trimmed(arguments[call.argument]) + ")");
            }
        }
    }
    for (const auto& [name, values] : scanner.constants)
        for (const NameRule& rule : kNameRules)
            if (EndsWith(name, rule.suffix))
                for (const auto& [value, where] : values)
                    for (std::size_t f : where)
                        references[{ rule.kind, value }].push_back(scanner.files[f].path + " " + name);

    std::map<Kind, int> counts;
    std::set<std::pair<Kind, int>> excepted;
    for (const Exception& e : kExceptions)
        excepted.insert({ e.kind, e.number });
    for (const auto& [key, where] : references) {
        ++counts[key.first];
        if (exists(key.first, key.second)) {
            EXPECT_FALSE(excepted.count(key)) << NameOf(key.first) << " " << key.second
                                              << " is in the resources now: remove it from the exceptions";
            continue;
        }
        if (excepted.count(key))
            continue;
        std::string places;
        for (const std::string& w : where)
            places += "\n    " + w;
        ADD_FAILURE() << NameOf(key.first) << " " << key.second << " is not in the resources, referred to by:" << places;
    }
    for (const Exception& e : kExceptions)
        EXPECT_TRUE(references.count({ e.kind, e.number }))
            << NameOf(e.kind) << " " << e.number << " is no longer referred to: remove it from the exceptions";
    // The scan must have found the calls (a change of their form would
    // otherwise make this test pass on nothing).
    for (Kind kind : { Kind::alert, Kind::view, Kind::stringList, Kind::menu })
        EXPECT_GE(counts[kind], 10) << "few " << NameOf(kind) << " numbers found";
    EXPECT_TRUE(references.count({ Kind::alert, 1070 })) << "the old sittings' alert, passed on by a helper, was not seen";
}

namespace {

// Every string of a JSON value, with where it is ("views/1249.json: text").
void CollectStrings(const QJsonValue& value, const std::string& where, std::vector<std::pair<std::string, std::string>>& out)
{
    if (value.isString()) {
        out.push_back({ where, value.toString().toStdString() });
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            CollectStrings(item, where, out);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            CollectStrings(it.value(), where + " " + it.key().toStdString(), out);
    }
}

} // namespace

// The controls, menus and alerts keep their texts as MacRoman strings: a
// character MacRoman lacks shows as '^' (the slide show's arrows did).
TEST(ResourceReferences, EveryTextOfTheViewsMenusAndAlertsShowsAsWritten)
{
    const std::string resources = vorltest::SourceResourcesPath();
    std::vector<std::string> files { "menus.json", "alerts.json", "strings.json" };
    for (const auto& entry : fs::directory_iterator(resources + "/views"))
        if (entry.path().extension() == ".json")
            files.push_back("views/" + entry.path().filename().string());
    ASSERT_GT(files.size(), 100u);
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string& file : files) {
        QFile in(QString::fromStdString(resources + "/" + file));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << file;
        CollectStrings(QJsonDocument::fromJson(in.readAll()).object(), file + ":", texts);
    }
    ASSERT_GT(texts.size(), 1000u);
    for (const auto& [where, text] : texts)
        EXPECT_TRUE(IsRepresentableInMacRoman(text)) << where << " \"" << text << "\" has a character MacRoman lacks";
}
