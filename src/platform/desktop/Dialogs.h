#pragma once
// The one road to modal dialogs. Every object that shows a box or a file dialog is given the
// dialogs by its owner: the program's are Qt's, and a test hands the objects it builds a
// ScriptedDialogs that records every call and answers from a queue.

#include "Colors.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

enum class TMsgKind { mtPlain, mtInformation, mtWarning, mtError, mtConfirmation };
enum class TMsgButtons { mbOK, mbYesNo };
enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo };

// Filters are written as the system writes them: "Name (*.txt)|*.txt|Other|*.a;*.b".
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual TModalResult Message(TMsgKind kind, const QString& text,
                                 TMsgButtons buttons = TMsgButtons::mbOK,
                                 const QString& caption = QString()) = 0;
    // Text input; nullopt when cancelled.
    virtual std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                             const QString& initial) = 0;
    // File dialogs; nullopt when cancelled.
    virtual std::optional<QString> OpenFile(const QString& filter, const QString& initialDir = {},
                                            const QString& title = {}) = 0;
    virtual std::optional<QString> SaveFile(const QString& filter, const QString& initialDir = {},
                                            const QString& defaultExt = {},
                                            const QString& title = {}) = 0;
    virtual std::optional<QString> SavePicture(const QString& filter,
                                               const QString& initialDir = {}) = 0;
    virtual std::optional<TColor> ChooseColor(TColor initial) = 0;
};

class QtDialogs : public Dialogs {
public:
    TModalResult Message(TMsgKind kind, const QString& text, TMsgButtons buttons,
                         const QString& caption) override;
    std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                     const QString& initial) override;
    std::optional<QString> OpenFile(const QString& filter, const QString& initialDir,
                                    const QString& title) override;
    std::optional<QString> SaveFile(const QString& filter, const QString& initialDir,
                                    const QString& defaultExt, const QString& title) override;
    std::optional<QString> SavePicture(const QString& filter, const QString& initialDir) override;
    std::optional<TColor> ChooseColor(TColor initial) override;

    // "Name (*.txt)|*.TXT" in the system's form becomes Qt's "Name (*.txt) (*.TXT)".
    static QString QtFilter(const QString& filter);
    // The same, with every letter of a pattern matching either case ("*.[tT][xX][tT]"), as the
    // system's file dialogs match names; the dialogs hide these patterns behind the names.
    static QString AnyCaseQtFilter(const QString& filter);
};

// Records calls; answers decisions from a queue. A call that needs an answer nobody
// queued fails the test at once (qFatal), because a real dialog would hang headless.
// Message boxes with only an OK button need no answer.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, InputText, OpenFile, SaveFile, SavePicture, ChooseColor };
    struct Call {
        Kind What;
        TMsgKind MsgKind = TMsgKind::mtPlain;
        TMsgButtons Buttons = TMsgButtons::mbOK;
        QString Text;    // message text, or input prompt
        QString Caption; // message or input caption, file dialog title
        QString Filter;  // file dialogs
        QString Initial; // input text, initial dir, colour as "#rrggbb"
        QString DefaultExt;
    };
    // An answer: a modal result for Yes/No boxes, a text or nullopt (cancel) for inputs and
    // file dialogs, a colour or nullopt for the colour dialog.
    struct Answer {
        TModalResult Result = TModalResult::mrOk;
        std::optional<QString> Text;
        std::optional<TColor> Color;
    };

    void AnswerResult(TModalResult r) { Answers.push_back({r, std::nullopt, std::nullopt}); }
    void AnswerText(const QString& t) { Answers.push_back({TModalResult::mrOk, t, std::nullopt}); }
    void AnswerCancel() { Answers.push_back({TModalResult::mrCancel, std::nullopt, std::nullopt}); }
    void AnswerColor(TColor c) { Answers.push_back({TModalResult::mrOk, std::nullopt, c}); }

    std::vector<Call> Calls;
    std::deque<Answer> Answers;
    // Runs while a file save dialog is "open", before it is answered: a modal dialog turns the
    // event loop, so the timer's readings go on meanwhile.
    std::function<void()> WhileSaveOpen;

    // The texts of all message boxes so far, in order.
    QStringList MessageTexts() const;

    TModalResult Message(TMsgKind kind, const QString& text, TMsgButtons buttons,
                         const QString& caption) override;
    std::optional<QString> InputText(const QString& caption, const QString& prompt,
                                     const QString& initial) override;
    std::optional<QString> OpenFile(const QString& filter, const QString& initialDir,
                                    const QString& title) override;
    std::optional<QString> SaveFile(const QString& filter, const QString& initialDir,
                                    const QString& defaultExt, const QString& title) override;
    std::optional<QString> SavePicture(const QString& filter, const QString& initialDir) override;
    std::optional<TColor> ChooseColor(TColor initial) override;

private:
    Answer Next(const Call& call);
};
