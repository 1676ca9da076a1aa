// The client window's helpers: the user name, the integer edit reader and the reply splitter.

#include "Common.h"

#include "Colors.h"
#include "Controls.h"
#include "Dialogs.h"
#include "TextFormat.h"

#include <QLineEdit>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

QString GetWindowsUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    if (const char* user = std::getenv("USER"); user && *user)
        return QString::fromLocal8Bit(user);
    return QString();
}

bool ReadIntEdit(QLineEdit* edit, std::int32_t& value, Dialogs& dialogs) {
    if (!edit)
        return false;
    const QString text = TrimText(edit->text());
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    std::int32_t number = 0;
    if (TextToInt(text, number)) {
        value = number;
        SetControlColor(edit, clWindow);
        return true;
    }
    SetControlColor(edit, RGB(255, 240, 240));
    dialogs.Message(TMsgKind::mtPlain,
                    QString::fromUtf8("Не могу преобразовать в целое число со знаком"));
    return false;
}

void SplitHeadTail(QString& text, QString& head) {
    const QString t = TrimText(text);
    const qsizetype p = t.indexOf(QLatin1Char(':'));
    if (p < 0) {
        head = t;
        text.clear();
        return;
    }
    head = t.left(p);
    text = t.mid(p + 1);
}
