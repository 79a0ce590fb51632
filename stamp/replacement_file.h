// A new version of a user's file, written beside it and put in its place only once whole: the
// original is never opened for writing, so a run killed at any moment leaves it as it was (at
// most a temporary file, which the next run removes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane {

class ReplacementFile {
  public:
    // A temporary file in the folder of `target` (".NAME.orvane-stamp"), made anew: one left by
    // a run that was killed is removed first. `like`: the file whose mode and owner the new one
    // takes (the original when stamping in place); empty for none. Check Ok() and Error().
    ReplacementFile(const std::string& target, const std::string& like);
    // Removes the temporary file unless it was committed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool Ok() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }
    int Fd() const { return fd_; }
    const std::string& TemporaryPath() const { return temporary_; }

    // Writes all of `n` bytes at the end; false (Error says why) on a short write or an error.
    bool Write(const void* data, std::size_t n);
    // Overwrites `n` bytes at `offset` of what was written (a header's size, once known).
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t n);
    // Syncs the new file, renames it over the target and syncs the folder; false with Error.
    bool Commit();

    // The name a temporary file for `target` has.
    static std::string TemporaryFor(const std::string& target);

  private:
    std::string target_;
    std::string temporary_;
    std::string error_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace orvane
