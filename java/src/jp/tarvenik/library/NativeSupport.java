package jp.tarvenik.library;

import com.qelbo.velumine.DesktopHost;
import com.qelbo.velumine.Journal;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.List;

/**
 * The support class of the Java side: the review page, sharing a picture with a message, and
 * screen-view analytics; and the two native share reports.
 */
public class NativeSupport {
    static {
        System.loadLibrary("velumine");
    }

    /** A finished share (raises "sended" in the game). */
    public static native void onSnsResult();

    /** The result of a text share. */
    public static native void onSnsResultTxt();

    private static final List<Thread> reports = new ArrayList<>();

    public static void openReview() {
        Journal.call("openReview");
        Journal.log("review page opened");
    }

    /**
     * Shares the picture at imagePath with text. On the desktop the post is kept in the writable
     * folder's "shares" folder (the picture under its own name, the text beside it as NAME.txt),
     * and the finished share is reported from a thread of its own, as a share sheet would.
     * A picture that cannot be copied is a failed share: nothing is reported. So is a path that
     * is empty or names no regular file (a folder copies as an empty folder, which is no picture).
     * Either way a notice in the window says what became of it.
     */
    public static void openTwitter_json(String imagePath, String text) {
        Journal.call("openTwitter_json", imagePath, text);
        File kept = keepPost(imagePath, text);
        if (kept == null) {
            DesktopHost.notice("分享失败：图片没能保存");
            return;
        }
        DesktopHost.notice("分享的图片已保存到\n" + kept.getPath());
        Thread report = new Thread(NativeSupport::onSnsResult, "velumine-share-report");
        synchronized (reports) {
            reports.add(report);
        }
        report.start();
    }

    public static void sendAnalyticsScreen(String name) {
        Journal.call("sendAnalyticsScreen", name);
        appendAnalytics("screen " + name + "\n");
    }

    /** Waits until every share report started so far has been delivered; false on timeout. */
    public static boolean awaitReports(long timeoutMillis) throws InterruptedException {
        long end = System.currentTimeMillis() + timeoutMillis;
        while (true) {
            Thread t;
            synchronized (reports) {
                if (reports.isEmpty()) return true;
                t = reports.get(0);
            }
            long left = end - System.currentTimeMillis();
            if (left <= 0) return false;
            t.join(left);
            if (t.isAlive()) return false;
            synchronized (reports) {
                reports.remove(t);
            }
        }
    }

    /** The kept copy of the picture, or null when it could not be kept. */
    private static File keepPost(String imagePath, String text) {
        String dir = Journal.folder();
        if (dir.isEmpty()) return null;
        if (imagePath == null || imagePath.isEmpty() || !Files.isRegularFile(Paths.get(imagePath))) {
            Journal.log("share refused: no picture at \"" + imagePath + "\"");
            return null;
        }
        File picture = new File(imagePath);
        File shares = new File(dir, "shares");
        try {
            Files.createDirectories(shares.toPath());
            File copy = new File(shares, picture.getName());
            Files.copy(picture.toPath(), copy.toPath(), StandardCopyOption.REPLACE_EXISTING);
            String base = picture.getName().replaceFirst("\\.[^.]*$", "");
            Files.write(new File(shares, base + ".txt").toPath(),
                    (text == null ? "" : text).getBytes(StandardCharsets.UTF_8));
            return copy;
        } catch (IOException e) {
            Journal.log("share failed: " + e);
            return null;
        }
    }

    private static void appendAnalytics(String line) {
        Journal.append("analytics.log", line);
    }
}
