// A bench's output kept on disk until velmo test prints it in bench order
// and writes it to the JUnit file: a bench that logs gigabytes costs disk,
// not memory. The file is temporary and goes when the spool is closed.
#pragma once

#include <cstdio>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace velmo::tool {

class Spool {
public:
    Spool();   // open() says whether the temporary file could be made
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    bool open() const { return file_ != nullptr; }
    std::ostream& out() { return out_; }
    // Each line written so far, with its line feed, in order; one line at a
    // time is held in memory.
    void eachLine(const std::function<void(const std::string&)>& line);
    void close();

private:
    class Buffer final : public std::streambuf {
    public:
        explicit Buffer(std::FILE*& file) : file_(file) {}

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

    private:
        std::FILE*& file_;
    };

    std::FILE* file_ = nullptr;
    Buffer buffer_{file_};
    std::ostream out_{&buffer_};
};

}  // namespace velmo::tool
