// Undo and redo: every user action (a handler, or a command run as one) that
// changed what would sound or be saved is one step, recorded as the
// document's state before and after it. Steps are taken after the fact (the
// state since the last step against the state now), so a handler needs no
// knowledge of undo, and an action that changed nothing leaves no step.
#include <QUndoStack>

#include "Kalvo_main.h"

namespace {

class StateStep : public QUndoCommand {
public:
    StateStep(TForm1* window, const DocumentState& before, const DocumentState& after)
        : window_(window), before_(before), after_(after)
    {
    }
    void undo() override { window_->RestoreState(before_); }
    void redo() override
    {
        // Pushing a step redoes it: the window is there already.
        if (pushed_) {
            window_->RestoreState(after_);
        } else {
            pushed_ = true;
        }
    }

private:
    TForm1* window_;
    DocumentState before_;
    DocumentState after_;
    bool pushed_ = false;
};

// Counts a handler running; the outermost one, once done, records what the
// user's action changed as one undo step.
class HandlerScope {
public:
    HandlerScope(TForm1* window, int& depth) : window_(window), depth_(depth) { ++depth_; }
    ~HandlerScope()
    {
        if (--depth_ == 0) window_->RecordStep();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    TForm1* window_;
    int& depth_;
};

}  // namespace

DocumentState TForm1::CaptureState() const { return Document.State(); }

void TForm1::RestoreState(const DocumentState& state)
{
    // The handlers that showing it raises record nothing.
    const bool wasRestoring = restoring_;
    restoring_ = true;
    Document.Restore(state);
    recorded_ = CaptureState();
    restoring_ = wasRestoring;
}

void TForm1::RecordStep()
{
    if (restoring_ || UndoStack1 == nullptr) return;
    const DocumentState now = CaptureState();
    if (now == recorded_) return;
    UndoStack1->push(new StateStep(this, recorded_, now));
    recorded_ = now;
}

NotifyEvent TForm1::Handler(void (TForm1::*method)(QObject*))
{
    return [this, method](QObject* sender) {
        if (!handlersEnabled_) return;
        HandlerScope scope(this, handlerDepth_);
        (this->*method)(sender);
    };
}

KeyPressEvent TForm1::Handler(void (TForm1::*method)(QObject*, QChar))
{
    return [this, method](QObject* sender, QChar key) {
        if (!handlersEnabled_) return;
        HandlerScope scope(this, handlerDepth_);
        (this->*method)(sender, key);
    };
}

void TForm1::RunCommand(const std::function<void()>& command)
{
    if (!handlersEnabled_) return;
    HandlerScope scope(this, handlerDepth_);
    command();
}
