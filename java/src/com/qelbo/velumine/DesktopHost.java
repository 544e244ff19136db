package com.qelbo.velumine;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/**
 * What a native host that embeds the JVM asks of the Java side: boot it, point it at a writable
 * folder, call a native entry point from a Java thread, and wait for the share reports.
 */
public final class DesktopHost {
    private static final String[] NATIVE_CLASSES = {
        "jp.tarvenik.library.NativeSupport",
        "com.tarvenik.plexar.AppActivity",
        "net.nend.NendModule.NendIconModule",
    };

    private DesktopHost() {}

    // Set by a native host once it has registered hostLog: the Java side's diagnostic lines then
    // go to the host's log (a window's log file) instead of the terminal.
    private static volatile boolean hostLogs = false;

    private static native void hostLog(String line);

    private static native void hostNotice(String text);

    /** Called by the native host after registering hostLog. */
    public static void useHostLog() {
        hostLogs = true;
    }

    /** Hands a line to the host's log; false when no host takes it. */
    static boolean toHostLog(String line) {
        if (!hostLogs) return false;
        try {
            hostLog(line);
            return true;
        } catch (UnsatisfiedLinkError e) {
            hostLogs = false;
            return false;
        }
    }

    /**
     * Shows a short notice in the host's window, as a phone's share sheet shows itself; without a
     * host that takes it, the notice is only logged.
     */
    public static void notice(String text) {
        if (hostLogs) {
            try {
                hostNotice(text);
                return;
            } catch (UnsatisfiedLinkError e) {
                // an older host: log it below
            }
        }
        Journal.log("notice: " + text);
    }

    /**
     * Sets the writable folder and loads the app's classes as the app would, which loads
     * libvelumine (JNI_OnLoad runs). Returns false when a class cannot be loaded.
     */
    public static boolean boot(String writableFolder) {
        Journal.setFolder(writableFolder);
        try {
            Class.forName("com.qelbo.velumine.AppActivity", true, DesktopHost.class.getClassLoader());
            for (String name : NATIVE_CLASSES) Class.forName(name, true, DesktopHost.class.getClassLoader());
            return true;
        } catch (ClassNotFoundException | LinkageError e) {
            Journal.log("boot: " + e);
            return false;
        }
    }

    public static void setWritableFolder(String dir) {
        Journal.setFolder(dir);
    }

    /**
     * Calls the native method whose exported name is jniName (e.g.
     * "Java_jp_tarvenik_library_NativeSupport_onSnsResult") on a new Java thread and waits for it.
     * Returns false when no class of the app declares such a native method.
     */
    public static boolean callEntryPoint(String jniName) throws InterruptedException {
        Method m = findNative(jniName);
        if (m == null) return false;
        Thread t = new Thread(() -> {
            try {
                m.invoke(null);
            } catch (ReflectiveOperationException e) {
                Journal.log("entry point " + jniName + ": " + e);
            }
        }, "velumine-entry-point");
        t.start();
        t.join();
        return true;
    }

    /** Waits for the share reports started so far; false on timeout. */
    public static boolean awaitReports(long timeoutMillis) throws InterruptedException {
        return jp.tarvenik.library.NativeSupport.awaitReports(timeoutMillis);
    }

    static Method findNative(String jniName) {
        for (String className : NATIVE_CLASSES) {
            Class<?> c;
            try {
                c = Class.forName(className, true, DesktopHost.class.getClassLoader());
            } catch (ClassNotFoundException | LinkageError e) {
                continue;
            }
            String prefix = "Java_" + className.replace('.', '_') + "_";
            for (Method m : c.getDeclaredMethods()) {
                int mod = m.getModifiers();
                if (Modifier.isNative(mod) && Modifier.isStatic(mod) && m.getParameterCount() == 0
                        && jniName.equals(prefix + m.getName())) {
                    m.setAccessible(true);
                    return m;
                }
            }
        }
        return null;
    }
}
