/*
 * Reads chart documents from the resources and turns their JSON into TemplateFile records.
 * LoadTemplateFile chooses the resource for a language and passes its bytes to ParseTemplateFile,
 * which checks syntax, root type and nesting and then descends through the Read functions. These
 * report a wrong value by throwing ChartFormatError, which ParseTemplateFile catches, so callers
 * see an empty result and a message. The account name map and the display names of the chart types
 * are implemented here too.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

#include <algorithm>
#include <array>
#include <functional>

#include "core/FileErrorReason.h"
#include "core/General.h"
#include "services/AccountTemplateService.h"

namespace {

// The reader of the documents allows this many nested objects and arrays.
constexpr int MaxJsonDepth = 64;

// A document that cannot be read as a chart; carries the JSON location of the fault.
struct ChartFormatError
{
    // Location and reason in one text, for example "$.basic.accounts.assets[0].bookable: true or
    // false is expected".
    QString message;
};

// Does not return, so the code after a reader's check can rely on the value having the right kind.
[[noreturn]] void Fail(const QString &where, const QString &what)
{
    throw ChartFormatError{where + QStringLiteral(": ") + what};
}

// Counts levels from the inside out: a plain value is 0, {} is 1 and {"a": [1]} is 2. Members with
// unknown names count as well, although the readers ignore them.
int Depth(const QJsonValue &value)
{
    int inner = 0;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            inner = std::max(inner, Depth(it.value()));
        return inner + 1;
    }
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            inner = std::max(inner, Depth(item));
        return inner + 1;
    }
    return 0;
}

// Calls `handle` for every member whose name matches one of the known names regardless of
// case; members of other names are ignored.
void ForEachMember(const QJsonObject &object,
                   const std::function<void(const QString &, const QJsonValue &)> &handle)
{
    // Every member is passed on under its lower-cased name, and the name tests in the handler do
    // the filtering. Those tests must be spelled in lower case: "sourceAccount" arrives as
    // "sourceaccount". If two names differ only in case, both are handled and the later one wins.
    for (auto it = object.begin(); it != object.end(); ++it)
        handle(it.key().toLower(), it.value());
}

QString ReadText(const QJsonValue &value, const QString &where)
{
    // Null has to be tested first, since it is not a string and the next check would refuse it.
    if (value.isNull()) return QString();
    if (!value.isString()) Fail(where, QStringLiteral("a text is expected"));
    // A present text is never the null QString, which stands for an explicit null.
    const QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

bool ReadBool(const QJsonValue &value, const QString &where)
{
    // Null is refused here too, because a bool has no way to record an explicit null.
    if (!value.isBool()) Fail(where, QStringLiteral("true or false is expected"));
    return value.toBool();
}

QJsonArray ReadArray(const QJsonValue &value, const QString &where)
{
    if (!value.isArray()) Fail(where, QStringLiteral("an array is expected"));
    return value.toArray();
}

QJsonObject ReadObject(const QJsonValue &value, const QString &where)
{
    if (!value.isObject()) Fail(where, QStringLiteral("an object is expected"));
    return value.toObject();
}

// Declared early because ReadAccount and ReadAccounts call each other for nested children.
QList<AccountDefinition> ReadAccounts(const QJsonValue &value, const QString &where);

AccountDefinition ReadAccount(const QJsonValue &value, const QString &where)
{
    // Starts from the record's defaults, so a member the document leaves out keeps them: empty
    // texts, not bookable, no children.
    AccountDefinition account;
    ForEachMember(ReadObject(value, where), [&](const QString &name, const QJsonValue &member) {
        const QString at = where + QLatin1Char('.') + name;
        if (name == u"name")
            account.Name = ReadText(member, at);
        else if (name == u"description")
            account.Description = ReadText(member, at);
        else if (name == u"bookable")
            account.Bookable = ReadBool(member, at);
        else if (name == u"children")
            account.Children = member.isNull() ? std::nullopt : std::optional(ReadAccounts(member, at));
    });
    return account;
}

QList<AccountDefinition> ReadAccounts(const QJsonValue &value, const QString &where)
{
    QList<AccountDefinition> accounts;
    const QJsonArray array = ReadArray(value, where);
    // The zero-based index becomes part of the location, so a fault in the third account is
    // reported under "[2]".
    for (qsizetype i = 0; i < array.size(); ++i)
        accounts.append(ReadAccount(array.at(i), where + QStringLiteral("[%1]").arg(i)));
    return accounts;
}

std::optional<QList<AccountDefinition>> ReadOptionalAccounts(const QJsonValue &value, const QString &where)
{
    // Keeps null apart from [], which gives a list that is present but empty.
    if (value.isNull()) return std::nullopt;
    return ReadAccounts(value, where);
}

TransactionTemplateDefinition ReadTemplate(const QJsonValue &value, const QString &where)
{
    TransactionTemplateDefinition definition;
    ForEachMember(ReadObject(value, where), [&](const QString &name, const QJsonValue &member) {
        const QString at = where + QLatin1Char('.') + name;
        if (name == u"name")
            definition.Name = ReadText(member, at);
        else if (name == u"sourceaccount")
            definition.SourceAccount = ReadText(member, at);
        else if (name == u"targetaccount")
            definition.TargetAccount = ReadText(member, at);
        else if (name == u"text")
            definition.Text = ReadText(member, at);
    });
    return definition;
}

AccountsSection ReadSection(const QJsonValue &value, const QString &where)
{
    // A list left out of the document keeps its default, present and empty, while one set to null
    // becomes absent. ApplyChart accepts the first and refuses the second.
    AccountsSection section;
    ForEachMember(ReadObject(value, where), [&](const QString &name, const QJsonValue &member) {
        const QString at = where + QLatin1Char('.') + name;
        if (name == u"assets")
            section.Assets = ReadOptionalAccounts(member, at);
        else if (name == u"income")
            section.Income = ReadOptionalAccounts(member, at);
        else if (name == u"expenses")
            section.Expenses = ReadOptionalAccounts(member, at);
    });
    return section;
}

TemplateData ReadChart(const QJsonValue &value, const QString &where)
{
    TemplateData chart;
    ForEachMember(ReadObject(value, where), [&](const QString &name, const QJsonValue &member) {
        const QString at = where + QLatin1Char('.') + name;
        if (name == u"accounts") {
            chart.Accounts = member.isNull() ? std::nullopt : std::optional(ReadSection(member, at));
        } else if (name == u"templates") {
            if (member.isNull()) {
                chart.Templates = std::nullopt;
                // Leaves only the handler for this member; the walk goes on with the next one.
                return;
            }
            QList<TransactionTemplateDefinition> templates;
            const QJsonArray array = ReadArray(member, at);
            for (qsizetype i = 0; i < array.size(); ++i)
                templates.append(ReadTemplate(array.at(i), at + QStringLiteral("[%1]").arg(i)));
            chart.Templates = templates;
        }
    });
    return chart;
}

void SetError(QString *errorMessage, const QString &message)
{
    if (errorMessage) *errorMessage = message;
}

} // namespace

void AccountNameMap::Insert(const QString &name, int id)
{
    _ids.insert(Key(name), id);
}

std::optional<int> AccountNameMap::Find(const QString &name) const
{
    const auto it = _ids.constFind(Key(name));
    if (it == _ids.constEnd()) return std::nullopt;
    return it.value();
}

// Insert and Find both go through this key, so "Bank" and "BANK" meet in one entry. Working on
// whole code points instead of QChars keeps characters made of surrogate pairs intact.
QString AccountNameMap::Key(const QString &name)
{
    // Simple one-to-one upper-casing per code point, so "ß" does not turn into "SS".
    QString key;
    key.reserve(name.size());
    for (const char32_t c : name.toUcs4())
        key.append(QString::fromUcs4(std::array<char32_t, 1>{QChar::toUpper(c)}.data(), 1));
    return key;
}

std::optional<TemplateFile> AccountTemplateService::ParseTemplateFile(const QByteArray &json,
                                                                      QString *errorMessage)
{
    QJsonParseError parseError;
    // Syntax errors are found by Qt and carry an offset into the bytes; faults of content are
    // found by the readers and carry a JSON location instead.
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        SetError(errorMessage, QStringLiteral("Invalid JSON at offset %1: %2")
                                   .arg(parseError.offset)
                                   .arg(parseError.errorString()));
        return std::nullopt;
    }
    try {
        if (!document.isObject()) Fail(QStringLiteral("$"), QStringLiteral("an object is expected"));
        const QJsonObject root = document.object();
        // Tested before the readers run, because ReadAccount and ReadAccounts recurse as deep as
        // the children nest. 64 levels pass, 65 fail.
        if (Depth(root) > MaxJsonDepth)
            Fail(QStringLiteral("$"), QStringLiteral("nested deeper than %1 levels").arg(MaxJsonDepth));
        TemplateFile file;
        // Neither chart is required: {} gives a TemplateFile with both empty, and ApplyTemplate
        // then reports the one it needs.
        ForEachMember(root, [&](const QString &name, const QJsonValue &member) {
            const QString at = QStringLiteral("$.") + name;
            if (name == u"basic")
                file.Basic = member.isNull() ? std::nullopt : std::optional(ReadChart(member, at));
            else if (name == u"advanced")
                file.Advanced = member.isNull() ? std::nullopt : std::optional(ReadChart(member, at));
        });
        return file;
    } catch (const ChartFormatError &error) {
        // No partly read file is returned: a fault in one chart makes the other unavailable as
        // well.
        SetError(errorMessage, error.message);
        return std::nullopt;
    }
}

QString AccountTemplateService::CurrentLanguageCode()
{
    // "de_AT" gives "de". The C locale gives "c", which fails the length test below and becomes
    // "en", as does a language with a three-letter code.
    const QString code = QLocale().name().section(QLatin1Char('_'), 0, 0).toLower();
    return code.size() == 2 ? code : QStringLiteral("en");
}

QString AccountTemplateService::ResourcePath(const QString &languageCode)
{
    // Puts the code into the path unchecked; LoadTemplateFile limits it to lower-case letters
    // beforehand.
    return QStringLiteral(":/charts/AccountTemplates_") + languageCode + QStringLiteral(".json");
}

std::optional<TemplateFile> AccountTemplateService::LoadTemplateFile(const QString &languageCode,
                                                                     QString *errorMessage)
{
    // Resource names are case-sensitive, so " DE " has to become "de" before the path is built.
    QString code = languageCode.trimmed().toLower();
    if (code.isEmpty()) code = CurrentLanguageCode();
    // The code only ever names one of our own resources.
    bool lettersOnly = !code.isEmpty();
    // With only a to z allowed, a code cannot bring a slash or a dot into the path. "de-at" fails
    // because of its hyphen and becomes "en", not "de".
    for (const QChar c : code)
        lettersOnly = lettersOnly && c >= u'a' && c <= u'z';
    if (!lettersOnly) code = QStringLiteral("en");

    QString path = ResourcePath(code);
    // Only the path falls back to English. The code keeps its value, so if the English document is
    // missing too, the message below still names the language looked for first.
    if (!QFile::exists(path) && code != u"en") path = ResourcePath(QStringLiteral("en"));
    QFile file(path);
    if (!file.exists()) {
        SetError(errorMessage, QStringLiteral("No chart of accounts found for language '%1'").arg(code));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(errorMessage, QStringLiteral("%1: %2").arg(path, FileErrorReason::Text(0, file.error())));
        return std::nullopt;
    }
    QString parseError;
    std::optional<TemplateFile> result = ParseTemplateFile(file.readAll(), &parseError);
    // The parser sees only bytes, so the resource path is added here to its offset or JSON
    // location.
    if (!result) SetError(errorMessage, QStringLiteral("Cannot read %1: %2").arg(path, parseError));
    return result;
}

QString AccountTemplateService::GetTemplateDisplayName(TemplateType type)
{
    switch (type) {
    case TemplateType::Blank:
        return General::GetResource(QStringLiteral("Wizard_Template_Blank"));
    case TemplateType::Basic:
        return General::GetResource(QStringLiteral("Wizard_Template_Basic"));
    case TemplateType::Advanced:
        return General::GetResource(QStringLiteral("Wizard_Template_Advanced"));
    }
    // Reached only by a value cast from outside the enum, which is shown as its number.
    return QString::number(static_cast<int>(type));
}
