/*
 * Merges the built-in commands and the registered parts into two tables indexed by id, one for
 * overlays and one for commands, and answers lookups from them. Each table is built on first use
 * inside a function-local static. A missing, duplicate or out-of-range entry throws
 * std::logic_error, and because the static then stays uninitialised, the next call tries again.
 */
#include "shell/ShellHub.h"

#include <stdexcept>
#include <string>

namespace {

// Disclaimer has the value 14, so the count must be 15. An id added after it has to take its place
// in this check.
static_assert(static_cast<std::size_t>(OverlayId::Disclaimer) + 1 == OverlayCount, "OverlayCount is stale");
static_assert(static_cast<int>(ShellCommandId::RemoveRecentFile) + 1 == ShellCommandCount,
              "ShellCommandCount is stale");
static_assert(static_cast<int>(ShellCommandId::ShowDisclaimerPanel) + 1 == ShellHandlerCount,
              "ShellHandlerCount is stale");

[[noreturn]] void Fail(const std::string &what)
{
    throw std::logic_error(what);
}

using CommandTable = std::array<const ShellCommand *, ShellHandlerCount>;

const CommandTable &Commands()
{
    static const CommandTable table = [] {
        CommandTable all{};
        const auto add = [&all](const ShellCommand &command) {
            const int index = static_cast<int>(command.Id);
            if (index < 0 || index >= ShellHandlerCount)
                Fail("shell command id out of range: " + std::to_string(index));
            // A null slot means the id has not been registered yet, so a filled one reveals a
            // duplicate.
            if (all[static_cast<std::size_t>(index)]) Fail(std::string("second entry for ") + command.Name);
            if (!command.Handler) Fail(std::string("empty handler for ") + command.Name);
            all[static_cast<std::size_t>(index)] = &command;
        };
        for (const ShellCommand &command : BuiltInCommands())
            add(command);
        // The table keeps addresses, so both loops must go by reference, and the source vectors
        // must never be changed or destroyed.
        for (const ShellPart &part : ShellParts::All())
            for (const ShellCommand &command : part.Commands)
                add(command);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (!all[i]) Fail("no entry for shell command " + std::to_string(i));
        return all;
    }();
    return table;
}

} // namespace

const std::array<OverlayEntry, OverlayCount> &OverlayEntries()
{
    static const std::array<OverlayEntry, OverlayCount> rows = [] {
        std::array<OverlayEntry, OverlayCount> all{};
        // A default row has Id 0, which is also NewFile, so the rows themselves cannot show which
        // ids were filled.
        std::array<bool, OverlayCount> seen{};
        for (const ShellPart &part : ShellParts::All()) {
            // A negative id turns into a huge unsigned value, so one upper-bound check covers both
            // ends.
            const auto index = static_cast<std::size_t>(part.Overlay.Id);
            if (index >= OverlayCount) Fail("overlay id out of range: " + std::to_string(index));
            if (!part.Overlay.Flag) Fail("overlay row without a flag: " + std::to_string(index));
            if (seen[index]) Fail(std::string("second row for ") + part.Overlay.Flag);
            seen[index] = true;
            all[index] = part.Overlay;
        }
        for (std::size_t i = 0; i < OverlayCount; ++i)
            if (!seen[i]) Fail("no row for overlay " + std::to_string(i));
        return all;
    }();
    return rows;
}

const OverlayEntry &EntryOf(OverlayId id)
{
    const auto index = static_cast<std::size_t>(id);
    if (index >= OverlayCount) throw std::logic_error("overlay id out of range");
    return OverlayEntries()[index];
}

const OverlayEntry *EntryOfFlag(const QString &flag)
{
    for (const OverlayEntry &entry : OverlayEntries())
        if (flag == QLatin1String(entry.Flag)) return &entry;
    return nullptr;
}

const ShellCommand &CommandEntryOf(ShellCommandId id)
{
    const int index = static_cast<int>(id);
    if (index < 0 || index >= ShellHandlerCount)
        Fail("shell command id out of range: " + std::to_string(index));
    return *Commands()[static_cast<std::size_t>(index)];
}

QString CommandName(ShellCommandId id)
{
    const int index = static_cast<int>(id);
    // Tested before the lookup, which would throw: id 27 yields "#27".
    if (index < 0 || index >= ShellHandlerCount) return QStringLiteral("#") + QString::number(index);
    return QString::fromLatin1(CommandEntryOf(id).Name);
}
