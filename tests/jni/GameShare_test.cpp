// The main screen's two shares against the live Java side: what reaches openTwitter_json, and the
// finished share coming back as "sended" to end a bonus cool-down.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "BuildConfig.h"
#include "GameScene.h"
#include "JvmSupport.h"
#include "OssanController.h"
#include "SettingsKeys.h"
#include "engine/core/NodePath.h"
#include "engine/core/Scene.h"
#include "engine/platform/UserDefault.h"

namespace fs = std::filesystem;

namespace {

class GameShareTest : public jvmtest::JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        useShippedContent();
        OssanController::destroyInstance();
    }
    void TearDown() override {
        OssanController::destroyInstance();
        JvmTest::TearDown();
    }
    void open(int scene) {
        auto& s = director().getUserDefault();
        s.set(keys::kStoryScene, scene);
        // Cooling down since ten seconds ago.
        s.set(keys::kBonusLocked, true);
        s.set(keys::kBonusTime, static_cast<int32_t>(kStartTime) - 3590);
        s.flush();
        director().runWithScene(GameScene::createScene());
        frames(1);
    }
    void tapPath(const std::string& path) { tap(engine::findNodeByPath(director().getRunningScene(), path)); }
    bool visible(const std::string& path) {
        engine::Node* n = engine::findNodeByPath(director().getRunningScene(), path);
        return n && n->isVisible();
    }
    // The journal's share calls, as the Java side wrote them (line breaks as \n).
    std::vector<std::string> shareCalls() {
        std::vector<std::string> out;
        for (const auto& line : jvmtest::journal(dataDir()))
            if (line.rfind("call openTwitter_json", 0) == 0) out.push_back(line);
        return out;
    }
    // After the call was made: the Java side's report lands, and one more frame delivers it.
    void deliverReports() {
        ASSERT_TRUE(jvmtest::host()->waitForShareReports());
        frames(1);
    }
};

TEST_F(GameShareTest, TheMainScreenSharesItsPictureAndTheReportEndsTheCoolDown) {
    open(5);
    ASSERT_TRUE(visible("btn_2bai/Panel_last"));
    tapPath("Panel_ui/btn_tweet");
    EXPECT_TRUE(shareCalls().empty());  // the call waits for the write's report, on the next frame
    frames(1);
    EXPECT_EQ(shareCalls(), std::vector<std::string>{"call openTwitter_json " + dataDir() +
                                                     "share_3.png 这就是恋爱吧。\\n\\n#Velumine\\n" +
                                                     BuildConfig::kStoreLink});
    EXPECT_TRUE(fs::exists(dataDir() + "shares/share_3.png"));
    deliverReports();
    EXPECT_TRUE(visible("btn_2bai/Panel_normal"));
    EXPECT_FALSE(visible("btn_2bai/Panel_last"));
    EXPECT_FALSE(director().getUserDefault().get(keys::kBonusLocked));
}

TEST_F(GameShareTest, AFailedWriteSendsNoOlderPictureAndNothingComesBack) {
    // In the picture's place, something the write cannot replace: an empty folder (cleared away,
    // so the path names no file) or a folder with something in it (it stays). Either way the
    // full path goes over, the Java side finds no picture there, and no share is reported.
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "a folder with a file in it" : "an empty folder");
        OssanController::destroyInstance();
        fs::remove_all(dataDir() + "shares");
        fs::remove_all(dataDir() + "share_3.png");
        fs::create_directories(dataDir() + "share_3.png");
        if (full) std::ofstream(dataDir() + "share_3.png/old.png") << "old";
        const size_t before = shareCalls().size();
        open(5);
        tapPath("Panel_ui/btn_tweet");
        frames(1);
        ASSERT_EQ(shareCalls().size(), before + 1);
        EXPECT_EQ(shareCalls().back().rfind("call openTwitter_json " + dataDir() + "share_3.png ", 0), 0u);
        EXPECT_EQ(fs::exists(dataDir() + "share_3.png"), full);
        deliverReports();
        EXPECT_FALSE(fs::exists(dataDir() + "shares/share_3.png"));
        EXPECT_TRUE(visible("btn_2bai/Panel_last"));  // no finished share: the cool-down goes on
    }
    fs::remove_all(dataDir() + "share_3.png");
}

TEST_F(GameShareTest, TheEndingSharesTheTitlePictureWithItsOwnMessage) {
    open(14);
    tapPath("OsimaiLayer/btn_kanso");
    frames(1);
    EXPECT_EQ(shareCalls(), std::vector<std::string>{"call openTwitter_json " + dataDir() +
                                                     "share_1.png 我也是因为这款APP变得亮恋爱了呢。\\n\\n#Velumine\\n" +
                                                     BuildConfig::kStoreLink});
    deliverReports();
    EXPECT_EQ(director().getRunningScene()->getName(), "GameScene");  // the report changes nothing here
}

}  // namespace
