#ifndef FOUNDATION_FILE_STREAM_BUFFER_H
#define FOUNDATION_FILE_STREAM_BUFFER_H

#include <cstdio>
#include <streambuf>

namespace io {

// An unbuffered stream buffer that writes every character to a C FILE*.
// The file is not owned: destruction flushes it and leaves it open.
class FileStreamBuffer : public std::basic_streambuf<char> {
  public:
    explicit FileStreamBuffer(FILE* file) : file(file) {}
    ~FileStreamBuffer() override;
    FileStreamBuffer(const FileStreamBuffer&) = delete;
    FileStreamBuffer& operator=(const FileStreamBuffer&) = delete;

  protected:
    // Writes c to the file and answers what the C library answered; the end
    // of file marker is not a character: it writes nothing and succeeds.
    int_type overflow(int_type c) override;

  private:
    FILE* file;
};

} // namespace io

#endif
