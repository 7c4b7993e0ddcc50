#include "dorn_vik.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(DornVik, BanksForSizeCodes) {
  const int32_t expected[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 0, 0};
  for (uint8_t code = 0; code <= 10; ++code) EXPECT_EQ(banks_for_size_code(code), expected[code]);
  EXPECT_EQ(banks_for_size_code(31), 0);
  EXPECT_EQ(banks_for_size_code(32), 0);
  EXPECT_EQ(banks_for_size_code(255), 0);
}

class DornVikFiles : public testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("dorn_vik_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const char* name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
};

TEST_F(DornVikFiles, WorkedExample) {
  std::vector<uint8_t> image(32768, 0xFF);
  image[0x148] = 0;
  auto run = std::make_unique<ChecksumRun>();
  ASSERT_TRUE(analyse_image(*run, write("game.gb", image)));
  EXPECT_FALSE(run->has_header);
  EXPECT_EQ(run->bank_count, 2);
  EXPECT_EQ(run->new_crc, 0x7D03);
  EXPECT_EQ(run->new_complement, 0xB4);
  EXPECT_EQ(run->old_crc, 0xFFFF);
  EXPECT_EQ(run->old_complement, 0xFF);
}

TEST_F(DornVikFiles, MissingFileIsReported) {
  auto run = std::make_unique<ChecksumRun>();
  std::FILE* sink = std::tmpfile();
  run->messages = sink;
  EXPECT_FALSE(analyse_image(*run, (dir / "absent.gb").string()));
  std::fclose(sink);
}

}  // namespace
