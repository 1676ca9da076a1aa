#include "Dialogs.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

namespace {

QWidget* Parent() {
    return QApplication::activeWindow();
}

QString Caption(const QString& caption) {
    return caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
}

QMessageBox::Icon IconOf(TMsgKind kind) {
    switch (kind) {
    case TMsgKind::mtInformation:
        return QMessageBox::Information;
    case TMsgKind::mtWarning:
        return QMessageBox::Warning;
    case TMsgKind::mtError:
        return QMessageBox::Critical;
    case TMsgKind::mtConfirmation:
        return QMessageBox::Question;
    case TMsgKind::mtPlain:
        break;
    }
    return QMessageBox::NoIcon;
}

std::optional<QString> RunSaveDialog(const QString& filter, const QString& initialDir,
                                     const QString& defaultExt, const QString& title) {
    QFileDialog dialog(Parent(), title, initialDir, QtDialogs::AnyCaseQtFilter(filter));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The callers ask their own overwrite questions, or replace without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString ext = defaultExt;
    while (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (!ext.isEmpty())
        dialog.setDefaultSuffix(ext);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

QString ColorText(TColor c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return QString::fromLatin1(buf);
}

const char* KindName(ScriptedDialogs::Kind kind) {
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return "Yes/No message";
    case ScriptedDialogs::Kind::InputText:
        return "text input";
    case ScriptedDialogs::Kind::OpenFile:
        return "open file dialog";
    case ScriptedDialogs::Kind::SaveFile:
        return "save file dialog";
    case ScriptedDialogs::Kind::SavePicture:
        return "save picture dialog";
    case ScriptedDialogs::Kind::ChooseColor:
        return "colour dialog";
    }
    return "dialog";
}

} // namespace

// ---- Qt's dialogs

TModalResult QtDialogs::Message(TMsgKind kind, const QString& text, TMsgButtons buttons,
                                const QString& caption) {
    QMessageBox box(IconOf(kind), Caption(caption), text, QMessageBox::NoButton, Parent());
    if (buttons == TMsgButtons::mbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? TModalResult::mrYes : TModalResult::mrNo;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return TModalResult::mrOk;
}

std::optional<QString> QtDialogs::InputText(const QString& caption, const QString& prompt,
                                            const QString& initial) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(Parent(), Caption(caption), prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::OpenFile(const QString& filter, const QString& initialDir,
                                           const QString& title) {
    QFileDialog dialog(Parent(), title, initialDir, AnyCaseQtFilter(filter));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::SaveFile(const QString& filter, const QString& initialDir,
                                           const QString& defaultExt, const QString& title) {
    return RunSaveDialog(filter, initialDir, defaultExt, title);
}

std::optional<QString> QtDialogs::SavePicture(const QString& filter, const QString& initialDir) {
    return RunSaveDialog(filter, initialDir, QString(), QString());
}

std::optional<TColor> QtDialogs::ChooseColor(TColor initial) {
    const QColor c = QColorDialog::getColor(ToQColor(initial), Parent());
    if (!c.isValid())
        return std::nullopt;
    return FromQColor(c);
}

namespace {

QString AnyCasePattern(const QString& pattern) {
    if (pattern.contains(QLatin1Char('[')))
        return pattern; // already a character set; leave it as written
    QString out;
    for (const QChar c : pattern) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper)
            out += c;
        else
            out += QLatin1Char('[') + lower + upper + QLatin1Char(']');
    }
    return out;
}

QString ConvertFilter(const QString& filter, bool anyCase) {
    if (filter.isEmpty())
        return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        QStringList patterns;
        if (i + 1 < parts.size())
            for (const QString& p : parts[i + 1].split(QLatin1Char(';')))
                if (!p.trimmed().isEmpty())
                    patterns << (anyCase ? AnyCasePattern(p.trimmed()) : p.trimmed());
        if (name.isEmpty() && patterns.isEmpty())
            continue; // a trailing '|'
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // Qt reads the patterns from the last parentheses, so the name keeps its own.
        const QString list =
            QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")");
        out << (name.isEmpty() ? list : name + QLatin1Char(' ') + list);
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace

QString QtDialogs::QtFilter(const QString& filter) {
    return ConvertFilter(filter, false);
}

QString QtDialogs::AnyCaseQtFilter(const QString& filter) {
    return ConvertFilter(filter, true);
}

// ---- Scripted dialogs for tests

QStringList ScriptedDialogs::MessageTexts() const {
    QStringList texts;
    for (const Call& c : Calls)
        if (c.What == Kind::Message)
            texts << c.Text;
    return texts;
}

ScriptedDialogs::Answer ScriptedDialogs::Next(const Call& call) {
    Calls.push_back(call);
    if (Answers.empty())
        qFatal("ScriptedDialogs: a %s came with no answer queued (text \"%s\", caption \"%s\"); "
               "a real dialog would hang the test",
               KindName(call.What), qUtf8Printable(call.Text), qUtf8Printable(call.Caption));
    Answer a = Answers.front();
    Answers.pop_front();
    return a;
}

TModalResult ScriptedDialogs::Message(TMsgKind kind, const QString& text, TMsgButtons buttons,
                                      const QString& caption) {
    Call call{Kind::Message, kind, buttons, text, caption, {}, {}, {}};
    if (buttons == TMsgButtons::mbOK) {
        Calls.push_back(call);
        return TModalResult::mrOk;
    }
    return Next(call).Result;
}

std::optional<QString> ScriptedDialogs::InputText(const QString& caption, const QString& prompt,
                                                  const QString& initial) {
    Call call{
        Kind::InputText, TMsgKind::mtPlain, TMsgButtons::mbOK, prompt, caption, {}, initial, {}};
    return Next(call).Text;
}

std::optional<QString> ScriptedDialogs::OpenFile(const QString& filter, const QString& initialDir,
                                                 const QString& title) {
    Call call{
        Kind::OpenFile, TMsgKind::mtPlain, TMsgButtons::mbOK, {}, title, filter, initialDir, {}};
    return Next(call).Text;
}

std::optional<QString> ScriptedDialogs::SaveFile(const QString& filter, const QString& initialDir,
                                                 const QString& defaultExt, const QString& title) {
    Call call{Kind::SaveFile, TMsgKind::mtPlain, TMsgButtons::mbOK, {}, title,
              filter,         initialDir,        defaultExt};
    if (WhileSaveOpen)
        WhileSaveOpen();
    return Next(call).Text;
}

std::optional<QString> ScriptedDialogs::SavePicture(const QString& filter,
                                                    const QString& initialDir) {
    Call call{
        Kind::SavePicture, TMsgKind::mtPlain, TMsgButtons::mbOK, {}, {}, filter, initialDir, {}};
    return Next(call).Text;
}

std::optional<TColor> ScriptedDialogs::ChooseColor(TColor initial) {
    Call call{Kind::ChooseColor,
              TMsgKind::mtPlain,
              TMsgButtons::mbOK,
              {},
              {},
              {},
              ColorText(initial),
              {}};
    return Next(call).Color;
}
