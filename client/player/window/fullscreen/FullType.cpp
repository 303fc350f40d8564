/*
 * Makes FullType known to Qt's meta-type system under its qualified name.
 */
#include "FullType.h"

void RegisterFullTypeMetaType()
{
    qRegisterMetaType<mv::info::FullType>("mv::info::FullType");
}
