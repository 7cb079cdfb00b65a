#pragma once
// Points HOME at a fresh temporary folder for the lifetime of the object, so
// user-folder code never touches the real profile.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

class TempHome {
  public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    std::string Path() const;
    // Writes a file (bytes as given) below the temporary home; returns its path.
    std::string WriteFile(const std::string& relPath, const std::string& bytes) const;

  private:
    QTemporaryDir dir_;
    QByteArray oldHome_;
    bool hadHome_ = false;
};

// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// A fixture whose UserDir is a fresh temporary home (with the trailing "/");
// the previous UserDir comes back after each test.
class TempUserDirTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    TempHome home_;

  private:
    std::string saved_;
};
