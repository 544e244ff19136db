package com.qelbo.velumine;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.StandardCopyOption;

/**
 * The desktop Java side's record of what it was asked to do: one line per call in
 * "java_calls.log" in the writable folder, "call NAME ARG...", arguments separated by spaces,
 * with backslashes, newlines, carriage returns and tabs written as \\, \n, \r and \t.
 * Like every file the Java side appends to, the journal stays under a limit (1 MB unless the
 * system property "velumine.logLimit" says otherwise): before a line would pass it, the file
 * becomes NAME.1, replacing the older one, and a new file starts.
 */
public final class Journal {
    public static final String FILE_NAME = "java_calls.log";
    static final long DEFAULT_LIMIT = 1_000_000L;

    private static volatile String folder = System.getProperty("velumine.dataDir", "");

    private Journal() {}

    /** The writable folder ("" when none is set: nothing is written then). */
    public static String folder() {
        return folder;
    }

    public static void setFolder(String dir) {
        folder = dir == null ? "" : dir;
    }

    /** Appends "call NAME ARG..." to the journal. */
    public static void call(String name, String... args) {
        StringBuilder line = new StringBuilder("call ").append(name);
        for (String a : args) line.append(' ').append(escape(a));
        line.append('\n');
        append(FILE_NAME, line.toString());
    }

    /**
     * A diagnostic line, tagged as coming from the Java side: into the native host's log where a
     * host took it (DesktopHost), else on stderr.
     */
    public static void log(String message) {
        String line = "velumine-java: " + message;
        if (!DesktopHost.toHostLog(line)) System.err.println(line);
    }

    /**
     * Appends text to a file of the writable folder, moving a file that would pass the limit to
     * NAME.1 first; false (with a log line) when it cannot.
     */
    public static synchronized boolean append(String fileName, String text) {
        String dir = folder;
        if (dir.isEmpty()) return false;
        File f = new File(dir, fileName);
        byte[] bytes = text.getBytes(StandardCharsets.UTF_8);
        long size = f.length();  // 0 when missing
        if (size > 0 && size + bytes.length > limit()) {
            try {
                Files.move(f.toPath(), new File(dir, fileName + ".1").toPath(), StandardCopyOption.REPLACE_EXISTING);
            } catch (IOException e) {
                log("cannot set aside " + f + ": " + e.getMessage());
            }
        }
        try (OutputStream out = new FileOutputStream(f, true)) {
            out.write(bytes);
            return true;
        } catch (IOException e) {
            log("cannot write " + f + ": " + e.getMessage());
            return false;
        }
    }

    static long limit() {
        Long set = Long.getLong("velumine.logLimit");
        return set != null && set > 0 ? set : DEFAULT_LIMIT;
    }

    static String escape(String s) {
        if (s == null) return "null";
        StringBuilder b = new StringBuilder(s.length());
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            switch (c) {
                case '\\': b.append("\\\\"); break;
                case '\n': b.append("\\n"); break;
                case '\r': b.append("\\r"); break;
                case '\t': b.append("\\t"); break;
                default: b.append(c);
            }
        }
        return b.toString();
    }
}
