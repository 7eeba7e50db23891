#pragma once

#include <QString>
#include <QStringList>

#include <string>

// Names for parameterized test cases, made from the case's data so that a case keeps its name
// from run to run and can be picked with --gtest_filter or ctest -R. GoogleTest allows only
// ASCII letters, digits and '_': other characters are spelled out, e.g. "1.5" becomes
// "1_dot_5" and "" becomes "empty".
inline std::string TestNameFrom(const QString &text)
{
    if (text.isEmpty()) return "empty";
    std::string name;
    const auto word = [&](const char *spelled) {
        if (!name.empty() && name.back() != '_') name += '_';
        name += spelled;
        name += '_';
    };
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_') {
            name += static_cast<char>(u);
            continue;
        }
        switch (u) {
        case '.':
            word("dot");
            break;
        case ',':
            word("comma");
            break;
        case '-':
            word("minus");
            break;
        case '+':
            word("plus");
            break;
        case ' ':
            word("space");
            break;
        case '{':
            word("open");
            break;
        case '}':
            word("close");
            break;
        case ':':
            word("colon");
            break;
        case 0x00A0:
            word("nbsp");
            break;
        case 0x202F:
            word("nnbsp");
            break;
        default:
            word(("u" + QString::number(u, 16).toUpper()).toLatin1().constData());
        }
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

// Joins the names of several parts with '_'.
inline std::string TestNameFrom(const QStringList &parts)
{
    std::string name;
    for (const QString &part : parts) {
        if (!name.empty()) name += '_';
        name += TestNameFrom(part);
    }
    return name;
}
