#pragma once
// The student database window of the tests: a school database folder of its
// own, the window built from its resources with a school's ten students, and
// the presses, keys and typing that drive it (StudentDatabase, which the
// tests of other windows use too).

#include "Shared Stuff/School Photography/SchoolFolderFixture.h"
#include "Shared Stuff/School Photography/StudentListFixture.h"
#include "Shared Stuff/School Photography/StudentRecords.h"
#include "Shared Stuff/School Photography/TDataList.h"
#include "Shared Stuff/School Photography/TImportFileWindow.h"
#include "Shared Stuff/School Photography/TImporter.h"

#include "app/ViewClassRegistration.h"
#include "foundation/AppFolders.h"
#include "foundation/CompanionApps.h"
#include "foundation/ProgressIndicator.h"
#include "layout/PredefinedStrings.h"
#include "prefs/DatabaseAliases.h"
#include "prefs/DatabasePrefs.h"
#include "support/FrameworkResponders.h"
#include "support/TestEnvironment.h"

#include "base/MacMemory.h"
#include "files/FinderInfo.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/ViewResources.h"
#include "system/SysBeep.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace databasetest {

const char* const kSchool = "Lincoln High";

inline IDType Id(const char (&id)[5]) { return MakeOSType(id); }
inline IDType FieldID(short n) { return MakeOSType("st00") + static_cast<IDType>(n - 1); }
inline IDType LabelID(short n) { return MakeOSType("tt00") + static_cast<IDType>(n - 1); }

// One line of a school file: the given fields joined by the delimiter.
inline std::string Line(const std::vector<std::string>& fields, char delimiter = '\t')
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? std::string(1, delimiter) : std::string()) + fields[i];
    return line + "\r";
}

// A student with 20 filled fields: ID, first name, last name, teacher, then
// "<ID>-<n>" for fields 5 to 20.
inline std::string Student(const std::string& id, const std::string& first, const std::string& last, const std::string& teacher)
{
    std::vector<std::string> fields { id, first, last, teacher };
    for (int n = 5; n <= 20; ++n)
        fields.push_back(id + "-" + std::to_string(n));
    fields.push_back("hidden-" + id); // field 21: carried along, never shown
    return Line(fields);
}

// The ten students of the school, in ID order as the list sorts them.
const std::vector<std::string> kIDs { "1000", "1100", "1200", "123", "1234", "1300", "1400", "1500", "1600", "AB12" };

inline std::string TenStudents()
{
    return Student("1300", "Ann", "Lee", "Miles") + Student("1000", "Bo", "Kim", "Nolan")
        + Student("1100", "Cy", "Diaz", "miller") + Student("1200", "Di", "Lee", "Adams")
        + Student("123", "Ed", "Park", "Moss") + Student("1234", "Flo", "Zane", "Baker")
        + Student("1400", "Gus", "Abel", "Clark") + Student("1500", "Hal", "Lee", "Adams")
        + Student("1600", "Ivy", "Ortiz", "Nolan") + Student("AB12", "Jo", "Young", "Young");
}

// The school's database window for a test: a school database folder of its
// own and the window built from its resources with a school loaded. Start
// before use, Finish before the sitting goes.
class StudentDatabase {
public:
    void Start()
    {
        vorltest::EnsureQtApplication();
        vorltest::UseTestResources();
        RegisterMacAppClasses();
        fSavedPrefs = *getMyDatabasePrefs();
        fSavedFolder = gSchoolDbFolderFSSpec;
        dbFolder = filetest::Scratch("database");
        gSchoolDbFolderFSSpec = filetest::FolderSpec(dbFolder);
        getMyDatabasePrefs()->delimiter = '\t';
        getMyDatabasePrefs()->useDatabase = 1;
        ResetSysBeepCount();
    }
    void Finish()
    {
        window.reset();
        if (TWindow* left = FindWindowWithIdentifier(Id("ipwd")))
            delete left;
        if (gDatabaseAliasHandle)
            DisposeHandle(gDatabaseAliasHandle);
        gDatabaseAliasHandle = nullptr;
        if (gProgressIndicator)
            gProgressIndicator->Stop();
        *getMyDatabasePrefs() = fSavedPrefs;
        gSchoolDbFolderFSSpec = fSavedFolder;
    }

    std::string DbPath(const std::string& name) const { return dbFolder + "/" + name; }
    void WriteSchool(const std::string& name, const std::string& text)
    {
        vorltest::WriteFileBytes(DbPath(name), std::vector<unsigned char>(text.begin(), text.end()));
    }

    // The window built from its resources, the school's students loaded.
    void Open(const std::string& text = TenStudents())
    {
        WriteSchool(kSchool, text);
        window.reset(static_cast<TImportFileWindow*>(NewTemplateWindow(1286, nullptr)));
        ASSERT_TRUE(window->MyNewSpecify(CStr255_AC(kSchool)));
        ResetSysBeepCount();
    }

    TView* Panel(const char (&id)[5]) const { return window->FindSubView(Id(id)); }
    TView* InPanel(IDType id) const
    {
        TView* view = window->GetCurrentPanel()->FindSubView(id);
        return view ? view : window->FindSubView(id);
    }
    void Press(IDType id)
    {
        TView* view = InPanel(id);
        ASSERT_NE(view, nullptr);
        window->DoEvent(mButtonHit, view, nullptr);
    }
    void Press(const char (&id)[5]) { Press(Id(id)); }
    void Key(unsigned char character)
    {
        EventRecord record {};
        record.what = keyDown;
        record.message = character;
        TToolboxEvent event(record);
        window->DoKeyEvent(&event);
    }
    void Type(short field, const std::string& text)
    {
        auto* edit = dynamic_cast<TEditText*>(window->GetCurrentPanel()->FindSubView(FieldID(field)));
        ASSERT_NE(edit, nullptr);
        edit->SetText(CStr255_AC::FromBytes(text), true);
        window->DoEvent(mEditTextHit, edit, nullptr);
    }
    std::string Text(IDType id) const
    {
        CStr255_AC text;
        TView* view = window->GetCurrentPanel()->FindSubView(id);
        if (auto* edit = dynamic_cast<TEditText*>(view))
            edit->GetText(text);
        else if (auto* titled = dynamic_cast<TTitledControl*>(view))
            titled->GetText(text);
        return std::string(text.Bytes());
    }
    std::string Shown() const { return Text(FieldID(1)); }
    std::string Panel() const
    {
        const IDType id = window->GetCurrentPanelIDType();
        return std::string { char(id >> 24), char(id >> 16), char(id >> 8), char(id) };
    }
    std::vector<std::string> IDs() const
    {
        std::vector<std::string> ids;
        for (long i = 1; i <= window->GetDataList()->GetSize(); ++i)
            ids.emplace_back(static_cast<TRecordObject*>(window->GetDataList()->At(i))->FieldBytes(1));
        return ids;
    }
    const TRecordObject* Record(const std::string& id) const
    {
        for (long i = 1; i <= window->GetDataList()->GetSize(); ++i) {
            auto* record = static_cast<TRecordObject*>(window->GetDataList()->At(i));
            if (record->FieldBytes(1) == id)
                return record;
        }
        return nullptr;
    }
    // Attaches `text` as an import file and merges it.
    void Merge(const std::string& text)
    {
        WriteSchool("import.txt", text);
        ASSERT_TRUE(window->GetImporter()->SpecifyImportFile(CStr255_AC("import.txt")));
        window->MergeData();
    }

    std::string dbFolder;
    std::unique_ptr<TImportFileWindow> window;

private:
    tDatabasePrefs fSavedPrefs {};
    FSSpec fSavedFolder {};
};

class DatabaseWindow : public schooltest::SchoolFolder, public StudentDatabase {
protected:
    void SetUp() override
    {
        SchoolFolder::SetUp();
        Start();
    }
    void TearDown() override
    {
        Finish();
        SchoolFolder::TearDown();
    }

    std::string SchoolText(const std::string& name) const
    {
        const std::vector<unsigned char> bytes = vorltest::ReadFileBytes(DbPath(name));
        return std::string(bytes.begin(), bytes.end());
    }
    // The school's file as the import reads it; no list when it cannot be read.
    static schooltest::ReadList ReadSchool()
    {
        schooltest::ReadList back;
        TImporter reader;
        if (reader.SpecifyImportFile(CStr255_AC(kSchool)))
            back.list.reset(reader.ReadImportFile(nullptr));
        return back;
    }
};

} // namespace databasetest
