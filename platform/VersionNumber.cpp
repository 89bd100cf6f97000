/*
 * Turns a dotted three-field version string into one integer, and tells the user when the string
 * is malformed.
 */
#include "platform/VersionNumber.h"

#include "platform/MsgBox.h"
#include "platform/Numbers.h"

#include <QStringList>

qint32 ThreeFieldVersionNumber(const QString& version)
{
    const QStringList fields = version.split(u'.');
    if (fields.size() != 3) {
        MsgBox(QStringLiteral("This version string: ") + version + QStringLiteral(" is not correctly formated"),
               MsgBoxInformationIcon);
        return 0;
    }
    // "1.2.3" gives 100 + 20 + 3 = 123, and ToInt32 converts that double sum.
    return ToInt32(100.0 * Val(fields[0]) + 10.0 * Val(fields[1]) + Val(fields[2]));
}
