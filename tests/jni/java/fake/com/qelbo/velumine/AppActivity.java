package com.qelbo.velumine;

/**
 * An activity of an older Java side: no getBannerHeight, getDeviceHeight with another signature,
 * no viewInter. rtnActivity returns null while noActivity is set, and an object of another class
 * while foreignActivity is set.
 */
public class AppActivity {
    public static volatile boolean noActivity = false;
    public static volatile boolean foreignActivity = false;

    private static final AppActivity running = new AppActivity();

    public static Object rtnActivity() {
        if (foreignActivity) return "not an activity";
        return noActivity ? null : running;
    }

    public int getBannerWidth() {
        Journal.call("getBannerWidth");
        return 7;
    }

    public long getDeviceHeight() {
        Journal.call("getDeviceHeight");
        return 1136L;
    }
}
