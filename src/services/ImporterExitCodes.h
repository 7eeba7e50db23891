#pragma once

// Exit codes of the external legacy importer program.
enum class ImporterExitCodes {
    Success = 0,
    PasswordRequired = 1,
    InvalidPassword = 2,
    FileNotFound = 3,
    InvalidFileFormat = 4,
    ConversionError = 5,
    InvalidArguments = 6,
};
