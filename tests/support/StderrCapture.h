#pragma once

// What the program writes to standard error (file descriptor 2, where libwebsockets' emitter and
// the program's own messages go) while an object of this class lives, read back as a desktop
// session's journal would hold it.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zandrel::test {

class CStderrCapture {
public:
    CStderrCapture()
    {
        char pattern[] = "/tmp/zandrel-stderr-XXXXXX";
        m_file = mkstemp(pattern);
        m_path = pattern;
        std::fflush(stderr);
        m_saved = dup(2);
        if (m_file >= 0 && m_saved >= 0)
            dup2(m_file, 2);
    }
    ~CStderrCapture()
    {
        Text();
        if (m_file >= 0)
            close(m_file);
        unlink(m_path.c_str());
    }
    CStderrCapture(const CStderrCapture&) = delete;
    CStderrCapture& operator=(const CStderrCapture&) = delete;

    // Ends the capture (standard error is the test's again) and gives what was written.
    const std::string& Text()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, 2);
            close(m_saved);
            m_saved = -1;
            std::ifstream in(m_path, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            m_text = text.str();
        }
        return m_text;
    }

private:
    int m_file = -1;
    int m_saved = -1;
    std::string m_path;
    std::string m_text;
};

}  // namespace zandrel::test
