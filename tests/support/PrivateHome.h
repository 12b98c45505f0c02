#pragma once
// The processor makes its preset folder under the user's Documents: tests, fuzzing and benchmarks give
// their program a HOME of its own instead, so that the real one is never touched. Header-only and free
// of JUCE, so that it can run before the first JUCE call in any program (the fuzz targets and the
// benchmarks link no test support).
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace nimbravox::test
{

/** For its lifetime, HOME is a fresh empty folder under /tmp, and the XDG variables that could move
    Documents, data or settings elsewhere are unset; afterwards the variables are as they were and the
    folder is deleted. If the folder cannot be made, nothing changes and path() is empty. */
class PrivateHome
{
public:
    /** `purpose` names the folder: /tmp/nimbravox-<purpose>-home-XXXXXX. */
    explicit PrivateHome (const std::string& purpose)
    {
        auto pattern = "/tmp/nimbravox-" + purpose + "-home-XXXXXX";

        if (::mkdtemp (pattern.data()) == nullptr)
            return;

        folder = pattern;

        for (auto& variable : saved)
            if (const char* value = std::getenv (variable.name))
                variable.value = value;

        ::setenv ("HOME", folder.c_str(), 1);

        for (const auto& variable : saved)
            if (variable.name != std::string ("HOME"))
                ::unsetenv (variable.name);
    }

    ~PrivateHome()
    {
        if (folder.empty())
            return;

        for (const auto& variable : saved)
        {
            if (variable.value)
                ::setenv (variable.name, variable.value->c_str(), 1);
            else
                ::unsetenv (variable.name);
        }

        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    PrivateHome (const PrivateHome&) = delete;
    PrivateHome& operator= (const PrivateHome&) = delete;

    const std::string& path() const noexcept { return folder; }

private:
    struct Variable
    {
        const char* name;
        std::optional<std::string> value;
    };

    std::string folder;
    Variable saved[4] { { "HOME", {} }, { "XDG_DOCUMENTS_DIR", {} }, { "XDG_DATA_HOME", {} }, { "XDG_CONFIG_HOME", {} } };
};

} // namespace nimbravox::test
