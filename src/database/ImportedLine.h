#pragma once

#include <QDate>
#include <QString>

#include "core/Money.h"

// One statement line as read from a CSV file.
struct ImportedLine
{
    int LineNumber = 0;
    QDate Date;
    Money Amount; // negative: money leaving the bank account
    QString Text;
    QString VoucherID;
    QString Recipient;
    QString RawLine; // the CSV line as read
};
