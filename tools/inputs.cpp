#include "inputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace orvane {

namespace fs = std::filesystem;

bool ExpandInputs(const std::vector<std::string>& operands, bool recursive,
                  std::vector<Input>& inputs, std::string& error) {
    for (const std::string& operand : operands) {
        std::error_code ec;
        if (!recursive || !fs::is_directory(operand, ec)) {
            const std::size_t slash = operand.rfind('/');
            inputs.push_back(
                {operand, slash == std::string::npos ? operand : operand.substr(slash + 1), false});
            continue;
        }
        std::vector<Input> found;
        const auto options = fs::directory_options::skip_permission_denied;
        for (fs::recursive_directory_iterator it(operand, options, ec), end; it != end;
             it.increment(ec)) {
            if (ec) {
                break;
            }
            const std::string name = it->path().filename().string();
            if (!name.empty() && name[0] == '.') {
                if (it->is_directory(ec)) {
                    it.disable_recursion_pending();
                }
                continue;  // hidden, or a stamp's temporary file
            }
            if (it->is_regular_file(ec)) {
                found.push_back(
                    {it->path().string(), fs::relative(it->path(), operand, ec).string(), true});
            }
        }
        if (ec) {
            error = operand + ": " + ec.message();
            return false;
        }
        std::sort(found.begin(), found.end(),
                  [](const Input& a, const Input& b) { return a.path < b.path; });
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return true;
}

std::int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace orvane
