#pragma once

#include <QDate>
#include <QString>

// One statement line as read from a CSV file.
struct ImportedLine
{
    int LineNumber = 0;
    QDate Date;
    double Amount = 0.0; // negative: money leaving the bank account
    QString Text;
    QString VoucherID;
    QString Recipient;
    QString RawLine; // the CSV line as read
};
