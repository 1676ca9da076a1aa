#pragma once
// Windows-1251 for the wire and the text files.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// Characters with no Windows-1251 code become '?'.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

// Writes every line in Windows-1251 followed by CR LF, replacing the file. False on failure.
bool SaveLinesCp1251(const QString& fileName, const QStringList& lines);
// Reads a Windows-1251 text file into lines (CR LF, LF or CR ends a line). False on failure.
bool LoadLinesCp1251(const QString& fileName, QStringList& lines);
// Reads a Windows-1251 text file whole, line ends and all. False on failure.
bool LoadTextCp1251(const QString& fileName, QString& text);
// Hands each line of text to f, in order, as a view into text: CR LF, LF or CR ends a line, and
// text after the last end is a line too. Readers of large files use it to keep one copy only.
void ForEachTextLine(QStringView text, const std::function<void(QStringView)>& f);
