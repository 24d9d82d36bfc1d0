// SPDX-License-Identifier: Apache-2.0
#include "core/fs_error.hpp"

namespace FileUtils {
namespace {

class RunCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "zembrill run"; }
    // The run's reasons are worded where they are shown (words/failure_text.hpp).
    std::string message(int value) const override { return "run failure " + std::to_string(value); }
};

// The codes of not_on_device: the system's own numbers, in their own words.
class DeviceCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "zembrill device"; }
    std::string message(int value) const override { return std::system_category().message(value); }
};

const std::error_category& device_category()
{
    static const DeviceCategory category;
    return category;
}

} // namespace

std::error_code not_on_device(const std::error_code& cause)
{
    return {cause.value(), device_category()};
}

bool is_not_on_device(const std::error_code& error)
{
    return error.category() == device_category();
}

const std::error_category& run_category()
{
    // Categories are compared by address, so there must be a single object; the static is built on
    // the first call.
    static const RunCategory category;
    return category;
}

std::error_code make_error_code(RunErrc code)
{
    // Together with is_error_code_enum, this lets a RunErrc convert to std::error_code implicitly.
    return {static_cast<int>(code), run_category()};
}

Failure failure_at(const std::string& path, const std::error_code& code, const std::string& other_path)
{
    return Failure{path, code, other_path, {}, {}};
}

Failure failure_because(const std::string& path, const std::error_code& code, const Failure& cause,
                        const std::string& other_path)
{
    Failure failure{path, code, other_path, {}, {}};
    failure.causes.reserve(cause.causes.size() + 1);
    failure.causes.push_back({cause.error, cause.named_path(), cause.other_path});
    failure.causes.insert(failure.causes.end(), cause.causes.begin(), cause.causes.end());
    return failure;
}

Failure failure_of(const std::string& path, const FsError& error)
{
    return Failure{path, error.code(), error.other_path(), error.path() == path ? std::string() : error.path(), {}};
}

FsError::FsError(std::error_code code, std::string path, std::string other_path)
    : std::system_error(code), path_(std::move(path)), other_path_(std::move(other_path))
{
}

} // namespace FileUtils
