// Editable texts in background jobs: the record carries the predefined
// text current when the job is written, not the text the object was read
// with.

#include "JobTestSupport.h"

#include "layout/PredefinedStrings.h"
#include "layout/TTextObject.h"

#include <algorithm>
#include <string>

using namespace jobtest;

namespace {

TEST_F(JobFixture, AnEditableTextCarriesTheCurrentPredefinedText)
{
    AddBox(36, 36, 180, 252);
    TEditTextObject* text = TEditTextObject::New(CLongRect_AC(X2Fix(36), X2Fix(300), X2Fix(252), X2Fix(336)));
    text->fNumber = 3;
    text->fText = CStr255_AC("String 3");
    view.AddObject(text);
    // The text changes after the object was read (the operator's texts
    // window, a database import).
    setPredefinedString(3, CStr255_AC("Ms. Jones"));

    ASSERT_TRUE(Write(1, 1));
    const std::vector<std::string> names = Names(jobs);
    ASSERT_EQ(names.size(), 1u);
    const auto read = Read(names[0]);
    ASSERT_TRUE(read.ok) << read.error;
    const auto found = std::find_if(read.objects.begin(), read.objects.end(),
                                    [](const vorltest::JobObjectRecord& r) { return r.tag == MakeOSType("edtx"); });
    ASSERT_NE(found, read.objects.end());
    EXPECT_EQ(found->version, 1102);
    ASSERT_EQ(found->descriptor.size(), 692u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&found->descriptor[161]), found->descriptor[160]),
              "Ms. Jones");
    EXPECT_EQ(found->descriptor[433], 3); // its number
}

} // namespace
