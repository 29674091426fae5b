/*
 * Gathers key presses into an id until Return ends it, and empties a scan field when typing
 * resumes after a pause. A press goes through the PassesOn filter, then the pause test, then into
 * the buffer; Return has the id tested for length, digit count and characters before the owner
 * gets it. The edit field keeps its own time through an event filter on its widget and shares no
 * state with the behaviour.
 */
#include "Shared Stuff/School Photography/TKeyEventBehavior.h"

#include "foundation/Messages.h"
#include "foundation/PostedCommands.h"
#include "prefs/InputPrefs.h"

#include "base/MacRoman.h"
#include "base/Ticks.h"
#include "framework/Alerts.h"
#include "framework/Application.h"
#include "framework/Events.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

constexpr UInt32 kAskAgainDelay = 180;

} // namespace

TKeyEventBehavior::TKeyEventBehavior(IDType identifier)
    : TBehavior(identifier)
{
}

long TKeyEventBehavior::SetTimeOutInterval(long ticks)
{
    // The pause test uses >=, so 0 would empty the buffer before each key and no id could grow
    // past one character; a negative value becomes a very long interval.
    fTimeOutInterval = static_cast<UInt32>(ticks);
    return static_cast<long>(fTimeOutInterval);
}

bool TKeyEventBehavior::PassesOn(const TToolboxEvent& event, bool returnToo)
{
    if (event.IsOptionKeyPressed() || event.IsControlKeyPressed())
        return true;
    const unsigned char c = event.GetCharacter();
    if (c == kDeleteCharCode)
        return true;
    // Presses ask with false, so Return is collected as the end of the id; releases ask with true,
    // so the release of Return goes to the base class and leaves the last key time alone.
    return c < ' ' && (returnToo || c != kReturnCharCode);
}

void TKeyEventBehavior::AskAgain()
{
    if (fOwnersView && gApplication)
        gApplication->PostCommand(new TPostViewMenuCommand(fOwnersView, cAskForCustomerID, kAskAgainDelay));
}

void TKeyEventBehavior::DoKeyEvent(TToolboxEvent* event)
{
    if (!event || PassesOn(*event, false)) {
        TBehavior::DoKeyEvent(event);
        return;
    }
    const UInt32 when = event->fEventRecord.when;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ticks.
    if (when - fLastKeyTime >= fTimeOutInterval)
        fIDBuffer = CStr255_AC();
    fIDBuffer += static_cast<char>(event->GetCharacter());

    const std::string_view buffer = fIDBuffer.Bytes();
    // "12345" and Return make 6 bytes, so length is 5. The first test that fails decides the
    // outcome. isValidFileName gets the buffer with its Return, which the trimming there drops as
    // white space.
    if (buffer.size() > 1 && static_cast<unsigned char>(buffer.back()) == kReturnCharCode) {
        const long length = static_cast<long>(buffer.size()) - 1; // the Return is no part of the id
        const tInputPrefs* input = getMyInputPrefs();
        if (length > fMaxLength) {
            SysBeep(1);
            const std::string message = "ID is Too Long - " + std::to_string(length) + " Chars:\r" + std::string(buffer);
            DisplayNormalMessage(message.c_str());
            AskAgain();
        } else if (input->enableValidation && length != input->numberOfDigits) {
            char message[128];
            std::snprintf(message, sizeof message, "Validation failed: expected %i digits, but got %li\xC9 [A]",
                          int(input->numberOfDigits), length);
            DisplayNormalMessage(message);
            AskAgain();
        } else if (!isValidFileName(fIDBuffer)) {
            // An id refused as a file name never names the sitting's files.
            AskAgain();
        } else if (auto* starter = dynamic_cast<TSchoolSittingStarter*>(GetOwner())) {
            starter->NewSchoolPhotographySitting(CStr255_AC::FromBytes(buffer.substr(0, std::size_t(length))));
        }
        // `buffer` is a view into this string, so it may be emptied only after the last use above.
        fIDBuffer = CStr255_AC();
    }
    fLastKeyTime = when;
}

void TKeyEventBehavior::DoKeyUp(TToolboxEvent* event)
{
    if (!event || PassesOn(*event, true)) {
        TBehavior::DoKeyUp(event);
        return;
    }
    fLastKeyTime = event->fEventRecord.when;
}

bool isValidFileName(const CStr255_AC& name)
{
    const QString whole = QString::fromStdString(name.ToUtf8());
    // Without a slash lastIndexOf gives -1, so the component starts at 0 and is the whole name. An
    // empty component has nothing to refuse and passes.
    const QString component = whole.mid(whole.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
    static const QString kAllowed = QStringLiteral("-_ @./[]");
    for (const QChar c : component) {
        if (c.isLetterOrNumber() || kAllowed.contains(c))
            continue;
        const std::string message = "The filename [" + whole.toStdString() + "] contains BAD Char = ["
            + QString(c).toStdString() + "] ??????????";
        NSLog("%s", message.c_str());
        if (AlertPresenter* presenter = GetAlertPresenter())
            presenter->ShowAlertPanel(message, "OK");
        return false;
    }
    return true;
}

// ---- TSpecialEditText --------------------------------------------------------------

namespace {

// Sees the field's keys before the field takes them.
class ScanKeyWatcher : public QObject {
public:
    ScanKeyWatcher(QObject* parent, TSpecialEditText* field)
        : QObject(parent)
        , fField(field)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Keys without text, such as Shift or the arrows, neither empty the field nor restart its
        // interval.
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty())
            fField->GetValidationError();
        return false;
    }

private:
    TSpecialEditText* fField;
};

} // namespace

void TSpecialEditText::DoPostCreate(TDocument* itsDocument)
{
    TEditText::DoPostCreate(itsDocument);
    fLastKeyTick = 0;
    fClearInterval = 120;
}

long TSpecialEditText::GetValidationError()
{
    const UInt32 now = TickCount();
    // With 120 ticks, keys at 1000 and 1119 belong to one scan; a next key at 1239 empties the
    // field first.
    if (now - fLastKeyTick >= fClearInterval)
        SetText(CStr255_AC(), true);
    fLastKeyTick = now;
    return TEditText::GetValidationError();
}

QWidget* TSpecialEditText::MakeWidget(QWidget* surface)
{
    QWidget* widget = TEditText::MakeWidget(surface);
    // The widget is the watcher's parent and deletes it; the watcher's plain pointer needs this
    // field to outlive the widget.
    if (widget)
        widget->installEventFilter(new ScanKeyWatcher(widget, this));
    return widget;
}
