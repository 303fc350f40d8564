/*
 * Forwards each text from the page unchanged: receiveText emits SendText with it.
 */
#include "WebText.h"

WebText::WebText(QObject* parent) : QObject(parent)
{
}

void WebText::receiveText(const QString& str)
{
    emit SendText(str);
}
