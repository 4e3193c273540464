import torvex.Zarn4;

/** The Java side of the benchmark of the natives: hashes through torvex.Zarn4. */
public final class ZarnBench {
    private ZarnBench() {}

    public static void load(String library) {
        System.load(library);
    }

    /** Hashes the array `rounds` times into one hash object; the first code other than 0. */
    public static int hashCalc(long hash, byte[] data, int rounds) {
        for (int i = 0; i < rounds; i++) {
            int result = Zarn4.cr_hash_calc(hash, data, data.length);
            if (result != 0) {
                return result;
            }
        }
        return 0;
    }
}
