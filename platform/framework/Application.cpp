#include "Application.h"

#include "Alerts.h"
#include "Failures.h"
#include "Command.h"
#include "EventPump.h"
#include "EventPumpInternal.h"
#include "Menus.h"
#include "MenusInternal.h"

#include "base/CList_AC.h"
#include "base/MacException_AC.h"
#include "base/MacRoman.h"
#include "base/Ticks.h"
#include "files/FinderInfo.h"
#include "files/Files.h"
#include "files/TFile.h"
#include "system/AppleEvents.h"
#include "system/Log.h"
#include "system/SysBeep.h"

#include <algorithm>
#include <QApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QWindow>
#include <QTimer>

#include <cstring>
#include <deque>
#include <string>

TApplication* gApplication = nullptr;

namespace {

// Tells a command's object to notify that the command was done, undone or
// redone (TDocument counts its changes so).
void notify(TCommand* command, long changeCode)
{
    if (command->CausesChange() && command->GetObjectToNotify()) {
        TObject* object = command->GetObjectToNotify();
        object->DoUpdate(changeCode, command, command, object->GetDependencySpace());
    }
}

constexpr int kTickIntervalMs = 16; // 60 Hz

// The framework's dispatcher: a failure thrown by a handler is shown to the
// operator (ShowFailure).
template <typename F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const CMacException_AC& e) {
        ShowFailure(e);
    }
}

struct ScriptCommand {
    long command;
    TAppleEvent* event;
    TAppleEvent* reply;
    bool fromCompanion { false }; // came over the bus, not from the program itself
};

} // namespace

void ShowFailure(const CMacException_AC& e)
{
    // A cancel by the operator and the silent failure (error 0, thrown after
    // the operator was told or asked already) show nothing.
    if (e.GetError() == -128 || e.GetError() == 0)
        return;
    NSLog("The operation could not be completed: %s", e.what());
    std::string text = "The operation could not be completed (error " + std::to_string(e.GetError()) + ").";
    if (!e.GetMessage().empty())
        text += " " + e.GetMessage();
    const std::string macText = Utf8ToMacRoman(text).substr(0, 255);
    Str255 param = { static_cast<unsigned char>(macText.size()) };
    std::memcpy(param + 1, macText.data(), macText.size());
    ParamText(param, nullptr, nullptr, nullptr);
    MacAppAlert(1001, nullptr);
}

struct TApplication::Impl {
    QTimer tickTimer;
    QObject invoker;
    std::deque<TCommand*> posted;
    std::deque<ScriptCommand> scripts;
    std::deque<TCommand*>* running { nullptr }; // the batch RunPostedCommands works on
    bool runScheduled { false };
    bool retryScheduled { false };
    bool keyReachedEnd { false };
    bool inInitialState { false };
    bool quitBeforeLoop { false };
    int exitCode { 0 };

    void scheduleRun(TApplication* app)
    {
        if (runScheduled || !QCoreApplication::instance())
            return;
        runScheduled = true;
        QMetaObject::invokeMethod(&invoker, [this, app] {
            runScheduled = false;
            if (IsPumpingEvents())
                return; // the next tick runs them
            app->DispatchQueuedScriptCommands();
            app->RunPostedCommands();
        }, Qt::QueuedConnection);
    }

    // A command that is not ready yet (one that waits for its delay) is
    // tried again a tick later; a started application's tick timer does
    // that already.
    void scheduleRetry(TApplication* app)
    {
        if (retryScheduled || tickTimer.isActive() || !QCoreApplication::instance())
            return;
        retryScheduled = true;
        QTimer::singleShot(kTickIntervalMs, &invoker, [this, app] {
            retryScheduled = false;
            scheduleRun(app);
        });
    }
};

TApplication::TApplication()
    : TEventHandler(nullptr)
    , fImpl(new Impl)
{
    gApplication = this;
}

TApplication::~TApplication()
{
    DestroyApplicationMenuBar();
    SetKeyDispatcher(nullptr);
    SetSysBeepHandler(nullptr);
    if (fStarted) {
        SetAppleEventDispatcher(nullptr);
        StopAppleEventService();
    }
    for (TCommand* command : fImpl->posted)
        delete command;
    fImpl->posted.clear();
    TCommand* last = fLastCommand;
    fLastCommand = nullptr;
    delete last;
    delete fImpl;
    if (gApplication == this)
        gApplication = nullptr;
}

void TApplication::Start()
{
    if (fStarted)
        return;
    fStarted = true;
    SetSysBeepHandler([](short) { QApplication::beep(); });
    EnsureInputFilter();
    SetKeyDispatcher([this](const EventRecord& record) {
        TToolboxEvent event(record);
        fImpl->keyReachedEnd = false;
        if (record.what == keyUp)
            DispatchKeyUp(&event);
        else
            DispatchKeyEvent(&event);
        return !fImpl->keyReachedEnd;
    });
    QObject::connect(&fImpl->tickTimer, &QTimer::timeout, &fImpl->invoker, [this] {
        if (IsPumpingEvents())
            return;
        DispatchQueuedScriptCommands();
        RunPostedCommands();
        IdleTick();
    });
    fImpl->tickTimer.start(kTickIntervalMs);
    SetAppleEventDispatcher([this](long command, TAppleEvent* event, TAppleEvent* reply) {
        // A companion's command is held, in the order they came, while a
        // loop of our own pumps or a dialog waits for the operator: it never
        // acts inside the dialog (on what the dialog is about), and each
        // alert it raises comes after the one before has been answered.
        const bool companionsWaiting = std::any_of(fImpl->scripts.begin(), fImpl->scripts.end(),
                                                   [](const ScriptCommand& s) { return s.fromCompanion; });
        if (IsPumpingEvents() || IsInModalDialog() || companionsWaiting) {
            fImpl->scripts.push_back({ command, event, reply, true });
            return;
        }
        ReceiveScriptCommand(command, event, reply);
    });
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, &fImpl->invoker, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                guarded([&] { RegainControl(true); });
        });
        QObject::connect(gui, &QGuiApplication::focusWindowChanged, &fImpl->invoker, [this](QWindow* window) {
            EventRecord record;
            record.what = activateEvt;
            record.when = TickCount();
            record.modifiers = window ? activeFlag : 0;
            TToolboxEvent event(record);
            guarded([&] { HandleActivateEvent(&event); });
        });
    }
}

int TApplication::Run()
{
    Start();
    if (!fInitialStateDone) {
        fInitialStateDone = true;
        fImpl->inInitialState = true;
        guarded([&] { DoInitialState(); });
        fImpl->inInitialState = false;
    }
    // A Quit during the initial state ends the run before the loop starts.
    if (fImpl->quitBeforeLoop) {
        fImpl->quitBeforeLoop = false;
        return fImpl->exitCode;
    }
    // Paths given on the command line open once the loop runs.
    QMetaObject::invokeMethod(&fImpl->invoker, [this] { OpenFilePaths(QCoreApplication::arguments().mid(1)); },
                              Qt::QueuedConnection);
    fImpl->exitCode = QCoreApplication::exec();
    return fImpl->exitCode;
}

void TApplication::DoInitialState()
{
}

void TApplication::Terminate(int exitCode)
{
    if (!fClosed) {
        fClosed = true;
        guarded([&] { Close(); });
    }
    Quit(exitCode);
}

void TApplication::Quit(int exitCode)
{
    fImpl->exitCode = exitCode;
    if (fImpl->inInitialState)
        fImpl->quitBeforeLoop = true;
    QCoreApplication::exit(exitCode);
}

TEventHandler* TApplication::GetTarget() const
{
    return fTarget ? fTarget : const_cast<TApplication*>(this);
}

void TApplication::SetTarget(TEventHandler* target)
{
    fTarget = target == this ? nullptr : target;
}

void TApplication::DispatchMenuCommand(CommandNumber command)
{
    guarded([&] { GetTarget()->HandleMenuCommand(command); });
}

void TApplication::DispatchKeyEvent(TToolboxEvent* event)
{
    guarded([&] {
        // A Command key that is a menu item's key equivalent is that command.
        if (event->IsCommandKeyPressed() && event->fEventRecord.what == keyDown) {
            SetupTheMenus();
            const CommandNumber command = MenuCommandForKey(event->fEventRecord);
            if (command != cNoCommand) {
                GetTarget()->HandleMenuCommand(command);
                return;
            }
        }
        GetTarget()->HandleKeyEvent(event);
    });
}

void TApplication::DispatchKeyUp(TToolboxEvent* event)
{
    guarded([&] { GetTarget()->HandleKeyUp(event); });
}

void TApplication::DispatchSetupMenus()
{
    guarded([&] { GetTarget()->HandleSetupMenus(); });
}

void TApplication::PostCommand(TCommand* command)
{
    if (!command)
        return;
    // Ordered by priority (higher first); equal priorities keep posting order.
    auto it = fImpl->posted.begin();
    while (it != fImpl->posted.end() && (*it)->GetPriority() >= command->GetPriority())
        ++it;
    fImpl->posted.insert(it, command);
    fImpl->scheduleRun(this);
}

void TApplication::PerformCommand(TCommand* command)
{
    if (!command)
        return;
    guarded([&] {
        command->DoIt();
        command->fDone = true;
        notify(command, cCommandDone);
    });
    if (command->CanUndo() && command->IsDone()) {
        CommitLastCommand();
        fLastCommand = command;
    } else {
        delete command;
    }
}

void TApplication::RunPostedCommands()
{
    // Commands posted while these run wait for the next pass.
    std::deque<TCommand*> batch;
    batch.swap(fImpl->posted);
    std::deque<TCommand*>* outer = fImpl->running;
    fImpl->running = &batch;
    while (!batch.empty()) {
        TCommand* command = batch.front();
        batch.pop_front();
        if (!command->IsReadyToExecute()) {
            fImpl->posted.push_back(command);
            fImpl->scheduleRetry(this);
            continue;
        }
        PerformCommand(command);
    }
    fImpl->running = outer;
}

void TApplication::DropCommandsOfContext(TEventHandler* context)
{
    if (!context)
        return;
    if (fLastCommand && fLastCommand->GetContext() == context)
        CommitLastCommand();
    const auto drop = [context](std::deque<TCommand*>& queue) {
        for (auto it = queue.begin(); it != queue.end();) {
            if ((*it)->GetContext() == context) {
                delete *it;
                it = queue.erase(it);
            } else {
                ++it;
            }
        }
    };
    drop(fImpl->posted);
    if (fImpl->running)
        drop(*fImpl->running);
}

void TApplication::UndoLastCommand()
{
    TCommand* command = fLastCommand;
    if (!command)
        return;
    guarded([&] {
        if (command->IsDone()) {
            command->UndoIt();
            command->fDone = false;
            notify(command, cCommandUndone);
        } else {
            command->RedoIt();
            command->fDone = true;
            notify(command, cCommandRedone);
        }
    });
}

void TApplication::CommitLastCommand()
{
    TCommand* command = fLastCommand;
    fLastCommand = nullptr;
    if (!command)
        return;
    if (command->IsDone())
        guarded([&] { command->Commit(); });
    delete command;
}

void TApplication::ReceiveScriptCommand(long command, TAppleEvent* event, TAppleEvent* reply)
{
    if (IsPumpingEvents()) {
        fImpl->scripts.push_back({ command, event, reply });
        return;
    }
    guarded([&] { DoScriptCommand(command, event, reply); });
    if (event)
        event->Complete(); // sends the reply of an event from the bus
}

void TApplication::DispatchQueuedScriptCommands()
{
    while (!fImpl->scripts.empty()) {
        // The program's own commands go on; a companion's waits for the dialog.
        if (fImpl->scripts.front().fromCompanion && IsInModalDialog())
            return;
        const ScriptCommand script = fImpl->scripts.front();
        fImpl->scripts.pop_front();
        guarded([&] { DoScriptCommand(script.command, script.event, script.reply); });
        if (script.event)
            script.event->Complete(); // sends the reply of an event from the bus
    }
}

bool TApplication::HasQueuedScriptCommands() const
{
    return !fImpl->scripts.empty();
}

void TApplication::IdleTick()
{
    if (IsPumpingEvents())
        return;
    const UInt32 now = TickCount();
    ForEachEventHandler([now](TEventHandler* handler) {
        if (handler->fIdleFreq == kMaxIdleTime || !handler->IsEnabled())
            return;
        if (now - handler->fLastIdle < handler->fIdleFreq)
            return;
        handler->fLastIdle = now;
        guarded([&] { handler->DoIdle(idleContinue); });
    });
}

void TApplication::DoMenuCommand(CommandNumber command)
{
    switch (command) {
    case cQuit:
        Terminate(0);
        break;
    case cUndo:
        UndoLastCommand();
        break;
    default:
        break;
    }
}

void TApplication::DoSetupMenus()
{
    EnableCommand(cQuit, true);
    if (fLastCommand)
        EnableCommand(cUndo, true);
}

void TApplication::GiveKeyToWidget()
{
    fImpl->keyReachedEnd = true;
}

void TApplication::DoKeyEvent(TToolboxEvent*)
{
    // The end of the chain: nobody handled the key, so the Qt widget gets it.
    fImpl->keyReachedEnd = true;
}

void TApplication::DoKeyUp(TToolboxEvent*)
{
    fImpl->keyReachedEnd = true;
}

void TApplication::Close()
{
    StopAppleEventService();
}

bool TApplication::OpenOld(long, CList_AC*)
{
    return false;
}

void TApplication::OpenFilePaths(const QStringList& paths)
{
    CList_AC files;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile()) {
            NSLog("not opened (no such file): %s", qUtf8Printable(path));
            continue;
        }
        FSSpec fsSpec {};
        if (PathToFSSpec(info.absoluteFilePath().toStdString(), &fsSpec) != noErr) {
            NSLog("not opened (no FSSpec for it): %s", qUtf8Printable(path));
            continue;
        }
        FInfo finderInfo {};
        FSpGetFInfo(&fsSpec, &finderInfo);
        auto* file = new TFile(finderInfo.fdType, finderInfo.fdCreator);
        file->Specify(fsSpec);
        files.InsertLast(file);
    }
    if (files.GetSize() > 0)
        guarded([&] { OpenOld(cOpen, &files); });
    for (long i = 1; i <= files.GetSize(); ++i)
        delete static_cast<TFile*>(files.At(i));
}

void TApplication::RegainControl(bool)
{
}

void TApplication::HandleActivateEvent(TToolboxEvent*)
{
}

void TApplication::DoScriptCommand(long command, TAppleEvent* event, TAppleEvent* reply)
{
    if (command == cOpen && event) {
        std::vector<std::string> paths;
        const OSErr error = event->GetFileListParameter(MakeOSType("----"), paths);
        if (error != noErr) {
            if (reply)
                reply->SetErrorNumber(error);
            return;
        }
        QStringList list;
        for (const std::string& path : paths)
            list.append(QString::fromStdString(path));
        OpenFilePaths(list);
        return;
    }
    if (reply)
        reply->SetErrorNumber(errAEEventNotHandled);
}
