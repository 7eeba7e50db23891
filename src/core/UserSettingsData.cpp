/*
 * Turns the settings record into JSON text and back. ToJson writes the members in a fixed order
 * and leaves out optional ones that are not set. FromJson starts from a default record and passes
 * each member by name to a typed reader; absent members keep their default and unknown names are
 * skipped. A known member of the wrong type is reported as a failure, and a failed parse gives no
 * record at all. Times go through FormatDateTime and ParseDateTime, which keep them in UTC with
 * millisecond precision.
 */
#include "core/UserSettingsData.h"

#include <QRegularExpression>

#include "core/JsonWriter.h"

namespace {

// Typed readers: false means the member has a type the record cannot take.
bool ReadOptionalBool(const JsonNode &node, std::optional<bool> &out)
{
    if (node.IsNull()) {
        out.reset();
        return true;
    }
    // Null was taken as "not set" above, so what is left must be a real true or false; a number or
    // a string is refused.
    if (node.type != JsonNode::Type::Bool) return false;
    out = node.boolValue;
    return true;
}

// The target is written only after the conversion succeeded, so it keeps its earlier value
// otherwise.
bool ReadInt(const JsonNode &node, qint32 &out)
{
    const auto value = node.ToInt32();
    if (!value) return false;
    out = *value;
    return true;
}

// Tick counts such as 621355968000000000 are far beyond 32 bits, hence a reader of its own.
bool ReadOptionalInt64(const JsonNode &node, std::optional<qint64> &out)
{
    if (node.IsNull()) {
        out.reset();
        return true;
    }
    const auto value = node.ToInt64();
    if (!value) return false;
    out = value;
    return true;
}

bool ReadOptionalDouble(const JsonNode &node, std::optional<double> &out)
{
    if (node.IsNull()) {
        out.reset();
        return true;
    }
    const auto value = node.ToDouble();
    if (!value) return false;
    out = value;
    return true;
}

bool ReadOptionalString(const JsonNode &node, std::optional<QString> &out)
{
    if (node.IsNull()) {
        out.reset();
        return true;
    }
    if (node.type != JsonNode::Type::String) return false;
    out = node.stringValue;
    return true;
}

bool ReadOptionalDateTime(const JsonNode &node, std::optional<QDateTime> &out)
{
    if (node.IsNull()) {
        out.reset();
        return true;
    }
    if (node.type != JsonNode::Type::String) return false;
    const auto value = UserSettingsData::ParseDateTime(node.stringValue);
    // A text that is no valid time fails the member, rather than being read as "not set".
    if (!value) return false;
    out = value;
    return true;
}

bool Is(const QString &name, QLatin1StringView property)
{
    return JsonNode::NameIs(name, property);
}

// Builds a new record aside and hands it over only after all its members were read, so a failure
// leaves the target as it was. Null gives an empty pointer, which is a success too.
bool ReadMetadata(const JsonNode &node, std::shared_ptr<RecentFileMetadata> &out)
{
    if (node.IsNull()) {
        out.reset();
        return true;
    }
    if (node.type != JsonNode::Type::Object) return false;
    auto metadata = std::make_shared<RecentFileMetadata>();
    for (size_t i = 0; i < node.memberNames.size(); ++i) {
        const QString &name = node.memberNames[i];
        const JsonNode &value = node.memberValues[i];
        // Stays true for a name none of the branches knows, so such a member is skipped.
        bool ok = true;
        if (Is(name, QLatin1StringView("ContentHash")))
            ok = ReadOptionalString(value, metadata->ContentHash);
        else if (Is(name, QLatin1StringView("FileSize")))
            ok = ReadOptionalInt64(value, metadata->FileSize);
        else if (Is(name, QLatin1StringView("LastWriteTimeUtcTicks")))
            ok = ReadOptionalInt64(value, metadata->LastWriteTimeUtcTicks);
        else if (Is(name, QLatin1StringView("LogicalIdentityKey")))
            ok = ReadOptionalString(value, metadata->LogicalIdentityKey);
        if (!ok) return false;
    }
    out = std::move(metadata);
    return true;
}

// Leaves out what is not set; ReadMetadata accepts an absent member as well as a null one.
void WriteMetadata(JsonWriter &writer, const RecentFileMetadata &metadata)
{
    writer.BeginObject();
    if (metadata.ContentHash) {
        writer.WriteName(QStringLiteral("ContentHash"));
        writer.WriteString(*metadata.ContentHash);
    }
    if (metadata.FileSize) {
        writer.WriteName(QStringLiteral("FileSize"));
        writer.WriteInt(*metadata.FileSize);
    }
    if (metadata.LastWriteTimeUtcTicks) {
        writer.WriteName(QStringLiteral("LastWriteTimeUtcTicks"));
        writer.WriteInt(*metadata.LastWriteTimeUtcTicks);
    }
    if (metadata.LogicalIdentityKey) {
        writer.WriteName(QStringLiteral("LogicalIdentityKey"));
        writer.WriteString(*metadata.LogicalIdentityKey);
    }
    writer.EndObject();
}

} // namespace

QString UserSettingsData::FormatDateTime(const QDateTime &value)
{
    const QDateTime utc = value.toUTC();
    QString text = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const int ms = utc.time().msec();
    if (ms != 0) {
        // Padding to three digits keeps the value: 40 ms becomes "040", then "04" and ".04", while
        // unpadded it would read as 400 ms. The loop ends because at least one digit is not zero.
        QString fraction = QStringLiteral("%1").arg(ms, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text + QLatin1Char('Z');
}

// Takes a date alone, or with a time whose seconds and fraction may be absent. Parts not given
// count as zero, so a bare date is midnight UTC. Any other shape gives nothing.
std::optional<QDateTime> UserSettingsData::ParseDateTime(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,7}))?)?)?(Z|[+-]\d{2}:\d{2})?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    QString fraction = match.captured(7);
    // Pads, then cuts to three digits: "5" becomes "5000" and gives 500 ms, "1234567" gives 123 ms
    // without rounding.
    const int ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("000")).left(3).toInt();
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt(), ms);
    // The pattern checks digits only, so month 13 or hour 25 gets this far and is refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = match.captured(8);
    // A time without zone is taken as UTC: the program only ever stores UTC times.
    if (zone.isEmpty() || zone == QLatin1String("Z")) return QDateTime(date, time, Qt::UTC);
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    // The sign covers hours and minutes: "+02:30" gives 7200 + 1800 = 9000 seconds, "-02:30" gives
    // -9000. A time of 12:00+02:30 is thus returned as 09:30 UTC.
    const int offset = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

QByteArray UserSettingsData::ToJson() const
{
    JsonWriter w;
    w.BeginObject();
    w.WriteName(QStringLiteral("RecentFiles"));
    w.BeginArray();
    for (const QString &path : RecentFiles)
        w.WriteString(path);
    w.EndArray();
    w.WriteName(QStringLiteral("RecentFileMetadataByPath"));
    w.BeginObject();
    // An empty pointer is written as null, which ReadMetadata reads back as an empty pointer.
    for (const auto &[key, metadata] : RecentFileMetadataByPath.Entries()) {
        w.WriteName(key);
        if (metadata)
            WriteMetadata(w, *metadata);
        else
            w.WriteNull();
    }
    w.EndObject();
    w.WriteName(QStringLiteral("AutoOpenFile"));
    w.WriteBool(AutoOpenFile);
    if (Language) {
        w.WriteName(QStringLiteral("Language"));
        w.WriteString(*Language);
    }
    w.WriteName(QStringLiteral("IsVoucherSectionExpanded"));
    w.WriteBool(IsVoucherSectionExpanded);
    // Points at the members instead of copying them: *value asks whether the number is set,
    // **value is the number.
    const std::pair<const char *, const std::optional<double> *> geometry[] = {
        {"WindowX", &WindowX},
        {"WindowY", &WindowY},
        {"WindowWidth", &WindowWidth},
        {"WindowHeight", &WindowHeight}};
    for (const auto &[name, value] : geometry) {
        if (*value) {
            w.WriteName(QString::fromLatin1(name));
            w.WriteDouble(**value);
        }
    }
    w.WriteName(QStringLiteral("WindowState"));
    w.WriteInt(WindowState);
    if (UpdateCheckFrequency) {
        w.WriteName(QStringLiteral("UpdateCheckFrequency"));
        w.WriteString(*UpdateCheckFrequency);
    }
    if (LastUpdateCheck) {
        w.WriteName(QStringLiteral("LastUpdateCheck"));
        w.WriteString(FormatDateTime(*LastUpdateCheck));
    }
    w.WriteName(QStringLiteral("DisclaimerAcceptedVersion"));
    w.WriteInt(DisclaimerAcceptedVersion);
    if (UpdateSourceOverride) {
        w.WriteName(QStringLiteral("UpdateSourceOverride"));
        w.WriteString(*UpdateSourceOverride);
    }
    if (SkipPreDuplicateLines) {
        w.WriteName(QStringLiteral("SkipPreDuplicateLines"));
        w.WriteBool(*SkipPreDuplicateLines);
    }
    w.EndObject();
    return w.ToUtf8();
}

std::optional<UserSettingsData> UserSettingsData::FromJson(const QByteArray &utf8)
{
    UserSettingsData data;
    const bool read = JsonWriter::ParseMembers(utf8, [&data](const QString &name, const JsonNode &value) {
        // Also the answer for unknown names. They are not kept in the record, so the next ToJson
        // leaves them out.
        bool ok = true;
        if (Is(name, QLatin1StringView("RecentFiles"))) {
            // Emptied first, so a repeated member replaces the earlier list rather than adding to
            // it; a null value leaves the list empty.
            data.RecentFiles.clear();
            if (value.type == JsonNode::Type::Array) {
                for (const JsonNode &item : value.items) {
                    // A null item becomes a null string and keeps its place. An item that is
                    // neither fails the member, though the loop still runs to its end.
                    if (item.type == JsonNode::Type::String)
                        data.RecentFiles.append(item.stringValue);
                    else if (item.IsNull())
                        data.RecentFiles.append(QString());
                    else
                        ok = false;
                }
            } else if (!value.IsNull()) {
                ok = false;
            }
        } else if (Is(name, QLatin1StringView("RecentFileMetadataByPath"))) {
            data.RecentFileMetadataByPath = RecentFileMetadataMap();
            if (value.type == JsonNode::Type::Object) {
                // Stops after the first bad record. Its empty pointer still goes into the map,
                // which does not matter once a failed load discards everything.
                for (size_t m = 0; m < value.memberNames.size() && ok; ++m) {
                    std::shared_ptr<RecentFileMetadata> metadata;
                    ok = ReadMetadata(value.memberValues[m], metadata);
                    data.RecentFileMetadataByPath.Set(value.memberNames[m], metadata);
                }
            } else if (!value.IsNull()) {
                ok = false;
            }
        } else if (Is(name, QLatin1StringView("AutoOpenFile"))) {
            ok = value.ReadBool(data.AutoOpenFile);
        } else if (Is(name, QLatin1StringView("Language"))) {
            ok = ReadOptionalString(value, data.Language);
        } else if (Is(name, QLatin1StringView("IsVoucherSectionExpanded"))) {
            ok = value.ReadBool(data.IsVoucherSectionExpanded);
        } else if (Is(name, QLatin1StringView("WindowX"))) {
            ok = ReadOptionalDouble(value, data.WindowX);
        } else if (Is(name, QLatin1StringView("WindowY"))) {
            ok = ReadOptionalDouble(value, data.WindowY);
        } else if (Is(name, QLatin1StringView("WindowWidth"))) {
            ok = ReadOptionalDouble(value, data.WindowWidth);
        } else if (Is(name, QLatin1StringView("WindowHeight"))) {
            ok = ReadOptionalDouble(value, data.WindowHeight);
        } else if (Is(name, QLatin1StringView("WindowState"))) {
            ok = ReadInt(value, data.WindowState);
        } else if (Is(name, QLatin1StringView("UpdateCheckFrequency"))) {
            ok = ReadOptionalString(value, data.UpdateCheckFrequency);
        } else if (Is(name, QLatin1StringView("LastUpdateCheck"))) {
            ok = ReadOptionalDateTime(value, data.LastUpdateCheck);
        } else if (Is(name, QLatin1StringView("DisclaimerAcceptedVersion"))) {
            ok = ReadInt(value, data.DisclaimerAcceptedVersion);
        } else if (Is(name, QLatin1StringView("UpdateSourceOverride"))) {
            ok = ReadOptionalString(value, data.UpdateSourceOverride);
        } else if (Is(name, QLatin1StringView("SkipPreDuplicateLines"))) {
            ok = ReadOptionalBool(value, data.SkipPreDuplicateLines);
        }
        return ok;
    });
    // A record filled only in part is thrown away here, so UserSettings::Load stays with full
    // defaults instead of a mix.
    if (!read) return std::nullopt;
    return data;
}
