/*
 * Shows caught exceptions in a message box captioned with the application's name, or with a fixed
 * name when that is empty.
 */
#include "HandlerErrors.h"

#include <QCoreApplication>

#include "MessageBox.h"

namespace {
QString ErrorCaption()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Kalvo") : name;
}
}  // namespace

void ShowException(const std::exception& error) { ShowMessage(ErrorCaption(), QString::fromUtf8(error.what())); }

void ShowUnknownException() { ShowMessage(ErrorCaption(), QStringLiteral("原因不明のエラー")); }
