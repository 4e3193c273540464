import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.IntSupplier;
import torvex.Zarn4;

/**
 * The crypto core's natives under a real Java virtual machine (run with
 * -Xcheck:jni). usage: ZarnJavaTest <library> <bin folder> <work folder>
 * <certificate folder> <group>; the groups are "natives", "edges" and
 * "end-to-end". Exits 1 when a check failed.
 */
public final class ZarnJavaTest {
    private static final Charset CP1251 = Charset.forName("windows-1251");
    private static int failures;

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.out.println("FAILED: " + what);
        }
    }

    private static void eq(long expected, long got, String what) {
        check(expected == got, what + ": expected " + expected + ", got " + got);
    }

    private static void eq(Object expected, Object got, String what) {
        check(expected.equals(got), what + ": expected \"" + expected + "\", got \"" + got + "\"");
    }

    // ---- every native with an argument that does not fit ----

    private static final String LONG_PATH = "x".repeat(1025);
    private static final String LOST = "a\u0450"; // no 1251 form here: another file's name

    private static final class Row {
        final String name;
        final int expected;
        final IntSupplier call;

        Row(String name, int expected, IntSupplier call) {
            this.name = name;
            this.expected = expected;
            this.call = call;
        }
    }

    private static void natives(String bin) {
        eq(0, Zarn4.cr_load_zarn_dll(bin), "cr_load_zarn_dll");
        byte[] b = new byte[8];
        byte[] b2 = new byte[8];
        Arrays.fill(b, (byte) 0x5A);
        Arrays.fill(b2, (byte) 0x5A);
        int[] i = {-7};
        int[] i2 = {-7};
        long[] l = {-7};
        StringBuffer sb = new StringBuffer("sentinel");
        StringBuffer sb2 = new StringBuffer("sentinel");
        int[] none = new int[0];
        long[] noHandle = new long[0];
        List<Row> rows = new ArrayList<>();
        rows.add(new Row("cr_buf_decode", 49, () -> Zarn4.cr_buf_decode(0, b, 9, b2, i)));
        rows.add(new Row("cr_buf_encode", 49, () -> Zarn4.cr_buf_encode(0, 1, b, -1, b2, i)));
        rows.add(new Row("cr_buf_get_sign_struct", 49, () -> Zarn4.cr_buf_get_sign_struct(0, b, 8, 0, b2, i, sb, null)));
        rows.add(new Row("cr_buf_put_sign_struct", 49, () -> Zarn4.cr_buf_put_sign_struct(0, b, 9, i, b2, 8, "id")));
        rows.add(new Row("cr_change_elgkey", 49, () -> Zarn4.cr_change_elgkey(0, b, none)));
        rows.add(new Row("cr_change_netkey", 32, () -> Zarn4.cr_change_netkey(0, LOST, "b", "c", "d", "e")));
        rows.add(new Row("cr_check_buf", 49, () -> Zarn4.cr_check_buf(0, 0, b, 8, b2, 9)));
        rows.add(new Row("cr_check_file", 49, () -> Zarn4.cr_check_file(0, 0, "f", 1, 1, null)));
        rows.add(new Row("cr_check_fileW", 32, () -> Zarn4.cr_check_fileW(0, 0, LONG_PATH, 1, 1, sb)));
        rows.add(new Row("cr_check_hash", 49, () -> Zarn4.cr_check_hash(0, 0, b, -1, b2, 8)));
        rows.add(new Row("cr_compress_block", 49, () -> Zarn4.cr_compress_block(0, b, 8, b2, null)));
        rows.add(new Row("cr_elgkey_close", 33, () -> Zarn4.cr_elgkey_close(0, 0)));
        rows.add(new Row("cr_elgkey_getid", 49, () -> Zarn4.cr_elgkey_getid(0, 0, null)));
        rows.add(new Row("cr_extend_netkey_table", 49, () -> Zarn4.cr_extend_netkey_table(0, "t", "n", 5, null)));
        rows.add(new Row("cr_file_compress", 32, () -> Zarn4.cr_file_compress(0, LOST, "b")));
        rows.add(new Row("cr_file_compressW", 32, () -> Zarn4.cr_file_compressW(0, LONG_PATH, "b")));
        rows.add(new Row("cr_file_decode", 32, () -> Zarn4.cr_file_decode(0, "a", LOST)));
        rows.add(new Row("cr_file_decodeW", 32, () -> Zarn4.cr_file_decodeW(0, "a", LONG_PATH)));
        rows.add(new Row("cr_file_encode", 32, () -> Zarn4.cr_file_encode(0, 1, LOST, "b")));
        rows.add(new Row("cr_file_encodeW", 32, () -> Zarn4.cr_file_encodeW(0, 1, LONG_PATH, "b")));
        rows.add(new Row("cr_file_get_sign_struct", 49, () -> Zarn4.cr_file_get_sign_struct(0, "f", 0, b2, i, sb, none)));
        rows.add(new Row("cr_file_get_sign_structW", 49, () -> Zarn4.cr_file_get_sign_structW(0, "f", 0, b2, null, sb, i)));
        rows.add(new Row("cr_file_put_sign_struct", 49, () -> Zarn4.cr_file_put_sign_struct(0, "f", b, 9, "id")));
        rows.add(new Row("cr_file_put_sign_structW", 49, () -> Zarn4.cr_file_put_sign_structW(0, "f", b, -1, "id")));
        rows.add(new Row("cr_file_uncompress", 32, () -> Zarn4.cr_file_uncompress(0, LOST, "b")));
        rows.add(new Row("cr_file_uncompressW", 32, () -> Zarn4.cr_file_uncompressW(0, "a", LONG_PATH)));
        rows.add(new Row("cr_gen_elgkey", 49, () -> Zarn4.cr_gen_elgkey(0, sb, b, i, noHandle, "id", b2, i2)));
        rows.add(new Row("cr_gen_elgkey_ext", 49, () -> Zarn4.cr_gen_elgkey_ext(0, "id", null, b, i, 0, l, b2, i2)));
        rows.add(new Row("cr_gen_elgkey_mk", 49, () -> Zarn4.cr_gen_elgkey_mk(0, b, 9, b, i, l, "id", b2, i2)));
        rows.add(new Row("cr_gen_elgkey_mk_ext", 49, () -> Zarn4.cr_gen_elgkey_mk_ext(0, "id", b, 8, b, null, 0, l, b2, i2)));
        rows.add(new Row("cr_gen_enckey", 49, () -> Zarn4.cr_gen_enckey(0, 1, 1, b, 8, b2, 9, "p")));
        rows.add(new Row("cr_gen_gk", 49, () -> Zarn4.cr_gen_gk(0, "pw", b, null, b2, i)));
        rows.add(new Row("cr_gen_keypair", 49, () -> Zarn4.cr_gen_keypair(0, null, "k", l, "id")));
        rows.add(new Row("cr_gen_keypair_mk", 49, () -> Zarn4.cr_gen_keypair_mk(0, b, -1, "k", l, "id")));
        rows.add(new Row("cr_gen_masterkey", 49, () -> Zarn4.cr_gen_masterkey(0, b, none)));
        rows.add(new Row("cr_gen_netkey_table", 32, () -> Zarn4.cr_gen_netkey_table(0, 1, 1, LOST, "k")));
        rows.add(new Row("cr_gen_onetime_keypair", 49, () -> Zarn4.cr_gen_onetime_keypair(0, l, noHandle, "id")));
        rows.add(new Row("cr_gen_pubkey", 49, () -> Zarn4.cr_gen_pubkey(0, 0, null)));
        rows.add(new Row("cr_get32_random", 49, () -> Zarn4.cr_get32_random(0, new byte[31])));
        rows.add(new Row("cr_get_cert_usage_info", 49, () -> Zarn4.cr_get_cert_usage_info(0, b, 8, sb, null, sb2)));
        rows.add(new Row("cr_get_handle_type", 49, () -> Zarn4.cr_get_handle_type(0, none)));
        rows.add(new Row("cr_get_param", 49, () -> Zarn4.cr_get_param(0, 0, null)));
        rows.add(new Row("cr_get_tm_number", 49, () -> Zarn4.cr_get_tm_number(0, b, none)));
        rows.add(new Row("cr_get_version_info", 49, () -> Zarn4.cr_get_version_info(null)));
        rows.add(new Row("cr_gk_copy_tm", 49, () -> Zarn4.cr_gk_copy_tm(0, b, 9, b2, i)));
        rows.add(new Row("cr_gk_read_tm", 49, () -> Zarn4.cr_gk_read_tm(0, b, i, b2, null, new byte[4], i2)));
        rows.add(new Row("cr_hash_calc", 49, () -> Zarn4.cr_hash_calc(0, b, 9)));
        rows.add(new Row("cr_hash_close", 33, () -> Zarn4.cr_hash_close(0)));
        rows.add(new Row("cr_hash_dup", 49, () -> Zarn4.cr_hash_dup(0, noHandle)));
        rows.add(new Row("cr_hash_open", 49, () -> Zarn4.cr_hash_open(noHandle)));
        rows.add(new Row("cr_hash_return", 49, () -> Zarn4.cr_hash_return(0, b, null)));
        rows.add(new Row("cr_hash_set", 49, () -> Zarn4.cr_hash_set(0, new byte[31])));
        rows.add(new Row("cr_init", 49, () -> Zarn4.cr_init(0, "", "", "", null, null, i, noHandle)));
        rows.add(new Row("cr_init_zarn4", 49, () -> Zarn4.cr_init_zarn4("", 0, "", "", "", null, null, i, l, "", 0, null)));
        rows.add(new Row("cr_init_buf", 49, () -> Zarn4.cr_init_buf(0, b, 9, b2, 8, "", null, null, i, l)));
        rows.add(new Row("cr_init_prnd", 32, () -> Zarn4.cr_init_prnd(0, LOST, 0)));
        rows.add(new Row("cr_install_masterkey", 49, () -> Zarn4.cr_install_masterkey(0, b, 8, b2, null)));
        rows.add(new Row("cr_install_netkey", 32, () -> Zarn4.cr_install_netkey(0, "a", LOST, "c")));
        rows.add(new Row("cr_load_zarn_dll", 32, () -> Zarn4.cr_load_zarn_dll(LOST)));
        rows.add(new Row("cr_load_elgkey", 49, () -> Zarn4.cr_load_elgkey(0, "pw", b, 9, b2, i, sb, l)));
        rows.add(new Row("cr_load_elgkey_ext", 49, () -> Zarn4.cr_load_elgkey_ext(0, "pw", new byte[63], -1, b2, i, sb, 0, l)));
        rows.add(new Row("cr_load_elgkey_mk", 49, () -> Zarn4.cr_load_elgkey_mk(0, b, 8, b, 0, b2, i, null, l)));
        rows.add(new Row("cr_load_elgkey_mk_ext", 49, () -> Zarn4.cr_load_elgkey_mk_ext(0, b, 8, b, -2, b2, i, sb, 0, l)));
        rows.add(new Row("cr_load_pcrypt_key", 49, () -> Zarn4.cr_load_pcrypt_key(0, 0, 0, 0, noHandle)));
        rows.add(new Row("cr_netbuf_load", 49, () -> Zarn4.cr_netbuf_load(0, b, 9, 0, l)));
        rows.add(new Row("cr_netfile_load", 32, () -> Zarn4.cr_netfile_load(0, LOST, 0, l)));
        rows.add(new Row("cr_netkey_close", 33, () -> Zarn4.cr_netkey_close(0)));
        rows.add(new Row("cr_pkbase_add", 49, () -> Zarn4.cr_pkbase_add(0, 0, b, 9)));
        rows.add(new Row("cr_pkbase_close", 33, () -> Zarn4.cr_pkbase_close(0)));
        rows.add(new Row("cr_pkbase_find", 49, () -> Zarn4.cr_pkbase_find(0, "id", b, null, l)));
        rows.add(new Row("cr_pkbase_findfirst", 49, () -> Zarn4.cr_pkbase_findfirst(0, noHandle, b, i)));
        rows.add(new Row("cr_pkbase_findnext", 49, () -> Zarn4.cr_pkbase_findnext(0, l, b, none)));
        rows.add(new Row("cr_pkbase_load", 32, () -> Zarn4.cr_pkbase_load(0, LOST, 0, 0, l)));
        rows.add(new Row("cr_pkbase_open", 49, () -> Zarn4.cr_pkbase_open("p", 0, 0, null)));
        rows.add(new Row("cr_pkbase_open_membuf", 49, () -> Zarn4.cr_pkbase_open_membuf(b, 9, 0, l)));
        rows.add(new Row("cr_pkbase_remove", 33, () -> Zarn4.cr_pkbase_remove(0, "id")));
        rows.add(new Row("cr_pkbase_save", 32, () -> Zarn4.cr_pkbase_save(0, LOST)));
        rows.add(new Row("cr_pkey_close", 33, () -> Zarn4.cr_pkey_close(0)));
        rows.add(new Row("cr_pkey_getid", 49, () -> Zarn4.cr_pkey_getid(0, null)));
        rows.add(new Row("cr_pkey_getinfo", 49, () -> Zarn4.cr_pkey_getinfo(0, sb, b, null)));
        rows.add(new Row("cr_pkey_put", 49, () -> Zarn4.cr_pkey_put(new byte[255], b, l)));
        rows.add(new Row("cr_read_skey", 49, () -> Zarn4.cr_read_skey(0, "pw", "k", null, l)));
        rows.add(new Row("cr_read_skey_mk", 49, () -> Zarn4.cr_read_skey_mk(0, b, 9, "k", sb, l)));
        rows.add(new Row("cr_read_three_tm_page", 49, () -> Zarn4.cr_read_three_tm_page(0, new byte[95])));
        rows.add(new Row("cr_read_tm", 49, () -> Zarn4.cr_read_tm(b, null)));
        rows.add(new Row("cr_read_tmkey", 49, () -> Zarn4.cr_read_tmkey(b, none)));
        rows.add(new Row("cr_set_gkuz", 32, () -> Zarn4.cr_set_gkuz(0, 0, LOST, "u", "p")));
        rows.add(new Row("cr_set_param", 33, () -> Zarn4.cr_set_param(0, 0, 0)));
        rows.add(new Row("cr_sign_buf", 49, () -> Zarn4.cr_sign_buf(0, 0, b, 9, b2, i)));
        rows.add(new Row("cr_sign_file", 32, () -> Zarn4.cr_sign_file(0, 0, LOST)));
        rows.add(new Row("cr_sign_fileW", 32, () -> Zarn4.cr_sign_fileW(0, 0, LONG_PATH)));
        rows.add(new Row("cr_sign_hash", 49, () -> Zarn4.cr_sign_hash(0, 0, b, 8, b2, null)));
        rows.add(new Row("cr_start_compress", 33, () -> Zarn4.cr_start_compress(0)));
        rows.add(new Row("cr_start_uncompress", 33, () -> Zarn4.cr_start_uncompress(0)));
        rows.add(new Row("cr_uncompress_block", 49, () -> Zarn4.cr_uncompress_block(0, b, -1, b2, i)));
        rows.add(new Row("cr_uninit", 33, () -> Zarn4.cr_uninit(0)));
        rows.add(new Row("cr_write_prnd", 32, () -> Zarn4.cr_write_prnd(0, LOST)));
        rows.add(new Row("cr_write_tm", 49, () -> Zarn4.cr_write_tm(b, 9)));
        rows.add(new Row("cr_write_tmkey", 49, () -> Zarn4.cr_write_tmkey(b, -1)));
        // The owner window passes whole; the scripted input seeds the generator.
        rows.add(new Row("cr_init_random", 0, () -> Zarn4.cr_init_random(0)));
        eq(100, rows.size(), "rows");
        java.util.Set<String> names = new java.util.TreeSet<>();
        for (java.lang.reflect.Method m : Zarn4.class.getDeclaredMethods()) {
            names.add(m.getName());
        }
        for (Row row : rows) {
            names.remove(row.name);
            eq(row.expected, row.call.getAsInt(), row.name);
            byte[] fresh = new byte[8];
            Arrays.fill(fresh, (byte) 0x5A);
            check(Arrays.equals(fresh, b) && Arrays.equals(fresh, b2), row.name + " changed an array");
            check(i[0] == -7 && i2[0] == -7 && l[0] == -7, row.name + " changed a cell");
            check(sb.toString().equals("sentinel") && sb2.toString().equals("sentinel"),
                  row.name + " changed a StringBuffer");
        }
        check(names.isEmpty(), "natives without a row: " + names);
    }

    // ---- the Part's edge cases ----

    private static long context() {
        int[] flags = {-1};
        long[] context = {0};
        eq(0, Zarn4.cr_init(0, "test", "test", "", null, null, flags, context), "cr_init");
        check(flags[0] != -1 && context[0] != 0, "cr_init fills flags and context without a length cell");
        return context[0];
    }

    private static void edges(String bin, String work, String certs) throws IOException {
        long[] none = new long[0];
        eq(49, Zarn4.cr_hash_open(none), "cr_hash_open with long[0]");
        long[] hash = {0};
        eq(0, Zarn4.cr_hash_open(hash), "cr_hash_open");
        eq(49, Zarn4.cr_hash_calc(hash[0], new byte[10], 11), "cr_hash_calc past the array");
        eq(0, Zarn4.cr_hash_calc(hash[0], "abc".getBytes(StandardCharsets.US_ASCII), 3), "cr_hash_calc");
        int[] size = {0};
        eq(49, Zarn4.cr_hash_return(hash[0], new byte[16], size), "cr_hash_return into 16 bytes");
        eq(32, size[0], "the size cr_hash_return needs");
        byte[] digest = new byte[32];
        eq(0, Zarn4.cr_hash_return(hash[0], digest, size), "cr_hash_return");
        eq(0, Zarn4.cr_hash_close(hash[0]), "cr_hash_close");
        // A handle is the low 32 bits of the long.
        eq(0, Zarn4.cr_hash_open(hash), "cr_hash_open");
        eq(0, Zarn4.cr_hash_calc(hash[0] ^ 0x7FFFFFFF00000000L, new byte[1], 1), "a handle's high bits ignored");
        eq(0, Zarn4.cr_hash_close(hash[0]), "cr_hash_close");

        long context = context();
        StringBuffer id = new StringBuffer("stale");
        check(Zarn4.cr_elgkey_getid(context, 0x1234, id) == 33, "cr_elgkey_getid of no key");
        eq("", id.toString(), "the identifier of no key");

        // Identifiers in 866 come back as they went: Ёлка, №, and no euro.
        eq(0, Zarn4.cr_set_param(context, 1, 'A'), "cr_set_param");
        eq(0, Zarn4.cr_load_zarn_dll(bin), "cr_load_zarn_dll");
        eq(0, Zarn4.cr_init_prnd(context, work + "/prnd.db3", 1), "cr_init_prnd");
        long[] key = {0};
        long[] pub = {0};
        eq(0, Zarn4.cr_gen_onetime_keypair(context, key, pub, "Ёлка №5 €"), "cr_gen_onetime_keypair");
        StringBuffer pubId = new StringBuffer();
        eq(0, Zarn4.cr_pkey_getid(pub[0], pubId), "cr_pkey_getid");
        eq("Ёлка №5 ", pubId.toString(), "an identifier through 866");

        // A 1251 path with Cyrillic letters names the file it says; one with
        // a character 1251 lacks here is refused.
        Path plain = Paths.get(work, "Ёлка.txt");
        Files.write(plain, "compress me ".repeat(100).getBytes(StandardCharsets.US_ASCII));
        eq(0, Zarn4.cr_file_compress(context, plain.toString(), work + "/ёлка.lz"), "cr_file_compress");
        check(Files.exists(Paths.get(work, "ёлка.lz")), "the compressed file has its Cyrillic name");
        eq(32, Zarn4.cr_file_compress(context, work + "/Ёлка€.txt", work + "/x.lz"), "a path with a euro sign");

        // The certificates' usage texts, one a line, as Java's windows-1251 reads the lists.
        for (String[] record : usageRecords(certs)) {
            byte[] der = Files.readAllBytes(Paths.get(certs, record[0]));
            StringBuffer[] lists = {new StringBuffer(), new StringBuffer(), new StringBuffer()};
            eq(0, Zarn4.cr_get_cert_usage_info(context, der, der.length, lists[0], lists[1], lists[2]),
               "cr_get_cert_usage_info " + record[0]);
            for (int n = 0; n < 3; n++) {
                eq(record[n + 1], lists[n].toString(), record[0] + " list " + (n + 1));
            }
        }
        eq(0, Zarn4.cr_pkey_close(pub[0]), "cr_pkey_close");
        eq(0, Zarn4.cr_elgkey_close(context, key[0]), "cr_elgkey_close");
        eq(0, Zarn4.cr_uninit(context), "cr_uninit");
    }

    // File, then the three lists as lines of text, from cert_usage.txt.
    private static List<String[]> usageRecords(String certs) throws IOException {
        List<String[]> out = new ArrayList<>();
        String[] record = null;
        for (String line : Files.readAllLines(Paths.get(certs, "cert_usage.txt"))) {
            String[] field = line.split(" = ", 2);
            if (field.length != 2) continue;
            switch (field[0]) {
                case "File": record = new String[4]; record[0] = field[1]; out.add(record); break;
                case "Subject": record[1] = lines(field[1]); break;
                case "Issuer": record[2] = lines(field[1]); break;
                case "Policies": record[3] = lines(field[1]); break;
                default: break;
            }
        }
        check(out.size() == 4, "four certificates");
        return out;
    }

    private static String lines(String hex) {
        byte[] bytes = new byte[hex.length() / 2];
        for (int n = 0; n < bytes.length; n++) {
            bytes[n] = (byte) Integer.parseInt(hex.substring(2 * n, 2 * n + 2), 16);
        }
        String text = new String(bytes, CP1251);
        text = text.substring(0, text.length() - 1); // the list's own zero
        return text.isEmpty() ? "" : String.join("\n", text.substring(0, text.length() - 1).split("\0", -1));
    }

    // ---- end to end ----

    private static void endToEnd(String bin, String work) throws IOException {
        eq(0, Zarn4.cr_load_zarn_dll(bin), "cr_load_zarn_dll");
        long context = context();
        eq(0, Zarn4.cr_init_prnd(context, work + "/prnd.db3", 1), "cr_init_prnd");
        eq(0, Zarn4.cr_set_param(context, 1, 'A'), "cr_set_param");
        String operator = "Оператор №1";

        // A key generated into a file with a Cyrillic name.
        byte[] keyPath = (work + "/секрет.key").getBytes(CP1251);
        StringBuffer password = new StringBuffer();
        long[] generated = {0};
        eq(0, Zarn4.cr_gen_elgkey(context, password, keyPath, new int[] {0}, generated, operator, null, null),
           "cr_gen_elgkey");
        eq(6, password.length(), "the generated password's length");
        check(Files.exists(Paths.get(work, "секрет.key")), "the key file");

        // Its public key into a base.
        String base = work + "/база.db";
        Files.write(Paths.get(base), new byte[0]);
        long[] handle = {0};
        eq(0, Zarn4.cr_pkbase_load(context, base, 0, 1, handle), "cr_pkbase_load");
        long[] other = {0};
        long[] otherPub = {0};
        eq(0, Zarn4.cr_gen_onetime_keypair(context, other, otherPub, "Получатель"), "cr_gen_onetime_keypair");
        eq(0, Zarn4.cr_pkbase_add(handle[0], otherPub[0], null, 0), "cr_pkbase_add");
        eq(0, Zarn4.cr_pkbase_add(handle[0], generated[0], null, 0), "cr_pkbase_add");
        eq(0, Zarn4.cr_pkbase_save(handle[0], base), "cr_pkbase_save");
        eq(0, Zarn4.cr_pkbase_close(handle[0]), "cr_pkbase_close");

        // Loaded with its password, found in the base.
        StringBuffer id = new StringBuffer();
        long[] key = {0};
        eq(0, Zarn4.cr_load_elgkey(context, password.toString(), keyPath, 0, null, null, id, key), "cr_load_elgkey");
        eq(operator, id.toString(), "the loaded key's identifier");
        long[] pkbase = {0};
        eq(0, Zarn4.cr_pkbase_load(context, base, 0, 0, pkbase), "cr_pkbase_load");
        long[] found = {0};
        int[] extraLength = {0};
        eq(0, Zarn4.cr_pkbase_find(pkbase[0], operator, new byte[0], extraLength, found), "cr_pkbase_find");
        StringBuffer foundId = new StringBuffer();
        eq(0, Zarn4.cr_pkey_getid(found[0], foundId), "cr_pkey_getid");
        eq(operator, foundId.toString(), "the identifier found");
        long[] first = {0};
        eq(0, Zarn4.cr_pkbase_findfirst(pkbase[0], first, new byte[0], extraLength), "cr_pkbase_findfirst");
        StringBuffer firstId = new StringBuffer();
        eq(0, Zarn4.cr_pkey_getid(first[0], firstId), "cr_pkey_getid");
        eq("Получатель", firstId.toString(), "the first key of the base");

        // A file with a Cyrillic name signed and checked, and one that only
        // the wide forms can name.
        byte[] text = "Платёжное поручение №1\n".getBytes(StandardCharsets.UTF_8);
        Path doc = Paths.get(work, "платёжка №1.txt");
        Files.write(doc, text);
        eq(0, Zarn4.cr_sign_file(context, key[0], doc.toString()), "cr_sign_file");
        check(Files.size(doc) > text.length, "the signature block appended");
        StringBuffer signer = new StringBuffer();
        eq(0, Zarn4.cr_check_file(context, pkbase[0], doc.toString(), 1, 1, signer), "cr_check_file");
        eq(operator, signer.toString(), "the signer");
        check(Arrays.equals(text, Files.readAllBytes(doc)), "the block cut after the check");
        Path wide = Paths.get(work, "счёт € ❶.txt");
        Files.write(wide, text);
        eq(32, Zarn4.cr_sign_file(context, key[0], wide.toString()), "a name 1251 cannot hold");
        eq(0, Zarn4.cr_sign_fileW(context, key[0], wide.toString()), "cr_sign_fileW");
        signer.setLength(0);
        eq(0, Zarn4.cr_check_fileW(context, pkbase[0], wide.toString(), 1, 0, signer), "cr_check_fileW");
        eq(operator, signer.toString(), "the signer (W)");
        byte[] signature = new byte[64];
        int[] signatureLength = {0};
        StringBuffer blockId = new StringBuffer();
        int[] blockLength = {0};
        eq(0, Zarn4.cr_file_get_sign_structW(context, wide.toString(), 0, signature, signatureLength, blockId,
                                             blockLength), "cr_file_get_sign_structW");
        eq(64, signatureLength[0], "the signature's length");
        eq(operator, blockId.toString(), "the block's identifier");
        eq(Files.size(wide) - text.length, blockLength[0], "the block's length");

        // Buffers signed and checked.
        int[] sigLength = {0};
        eq(0, Zarn4.cr_sign_buf(context, key[0], text, text.length, signature, sigLength), "cr_sign_buf");
        eq(0, Zarn4.cr_check_buf(context, found[0], text, text.length, signature, sigLength[0]), "cr_check_buf");
        text[0] ^= 1;
        check(Zarn4.cr_check_buf(context, found[0], text, text.length, signature, sigLength[0]) != 0,
              "a changed buffer fails its check");
        text[0] ^= 1;

        // Encryption with pairwise keys, both ways round.
        long[] sender = {0};
        long[] receiver = {0};
        eq(0, Zarn4.cr_load_pcrypt_key(context, key[0], (int) otherPub[0], 0, sender), "cr_load_pcrypt_key");
        eq(0, Zarn4.cr_load_pcrypt_key(context, other[0], (int) found[0], 0, receiver), "cr_load_pcrypt_key");
        byte[] message = "Секретное сообщение".getBytes(StandardCharsets.UTF_8);
        int[] length = {0};
        eq(49, Zarn4.cr_buf_encode(sender[0], 1, message, message.length, null, length), "cr_buf_encode size");
        byte[] enciphered = new byte[length[0]];
        int encoded = Zarn4.cr_buf_encode(sender[0], 1, message, message.length, enciphered, length);
        if (encoded == 49) { // the first answer is a bound; the exact size comes with the second
            enciphered = new byte[length[0]];
            encoded = Zarn4.cr_buf_encode(sender[0], 1, message, message.length, enciphered, length);
        }
        eq(0, encoded, "cr_buf_encode");
        int[] backLength = {0};
        eq(49, Zarn4.cr_buf_decode(receiver[0], enciphered, length[0], null, backLength), "cr_buf_decode size");
        byte[] back = new byte[backLength[0]];
        eq(0, Zarn4.cr_buf_decode(receiver[0], enciphered, length[0], back, backLength), "cr_buf_decode");
        check(Arrays.equals(message, Arrays.copyOf(back, backLength[0])), "the message deciphered");
        Path plainFile = Paths.get(work, "письмо ✉.txt");
        Files.write(plainFile, "Письмо получателю. ".repeat(500).getBytes(StandardCharsets.UTF_8));
        eq(0, Zarn4.cr_file_encodeW(sender[0], 1, plainFile.toString(), work + "/письмо.cry"), "cr_file_encodeW");
        eq(0, Zarn4.cr_file_decode(receiver[0], work + "/письмо.cry", work + "/письмо.txt"), "cr_file_decode");
        check(Arrays.equals(Files.readAllBytes(plainFile), Files.readAllBytes(Paths.get(work, "письмо.txt"))),
              "the file deciphered");
        eq(0, Zarn4.cr_netkey_close(sender[0]), "cr_netkey_close");
        eq(0, Zarn4.cr_netkey_close(receiver[0]), "cr_netkey_close");

        // Compression of blocks and files.
        byte[] block = "сжатие сжатие сжатие ".repeat(200).getBytes(StandardCharsets.UTF_8);
        eq(0, Zarn4.cr_start_compress(context), "cr_start_compress");
        byte[] packed = new byte[8714];
        int[] packedLength = {0};
        eq(0, Zarn4.cr_compress_block(context, block, block.length, packed, packedLength), "cr_compress_block");
        check(packedLength[0] < block.length, "the block compressed");
        eq(0, Zarn4.cr_start_uncompress(context), "cr_start_uncompress");
        byte[] unpacked = new byte[8704];
        int[] unpackedLength = {0};
        eq(0, Zarn4.cr_uncompress_block(context, packed, packedLength[0], unpacked, unpackedLength),
           "cr_uncompress_block");
        check(Arrays.equals(block, Arrays.copyOf(unpacked, unpackedLength[0])), "the block back");
        eq(0, Zarn4.cr_file_compressW(context, wide.toString(), work + "/сжатый ❷.lz"), "cr_file_compressW");
        eq(0, Zarn4.cr_file_uncompressW(context, work + "/сжатый ❷.lz", work + "/обратно.txt"),
           "cr_file_uncompressW");
        check(Arrays.equals(Files.readAllBytes(wide), Files.readAllBytes(Paths.get(work, "обратно.txt"))),
              "the file back");

        // A hash, as the C export gives it elsewhere: compared with the digest
        // the hash of the same bytes in two pieces gives.
        long[] h = {0};
        long[] copy = {0};
        eq(0, Zarn4.cr_hash_open(h), "cr_hash_open");
        eq(0, Zarn4.cr_hash_calc(h[0], block, 100), "cr_hash_calc");
        eq(0, Zarn4.cr_hash_dup(h[0], copy), "cr_hash_dup");
        byte[] rest = Arrays.copyOfRange(block, 100, block.length);
        eq(0, Zarn4.cr_hash_calc(copy[0], rest, rest.length), "cr_hash_calc");
        byte[] d1 = new byte[32];
        int[] dl = {0};
        eq(0, Zarn4.cr_hash_return(copy[0], d1, dl), "cr_hash_return");
        long[] whole = {0};
        eq(0, Zarn4.cr_hash_open(whole), "cr_hash_open");
        eq(0, Zarn4.cr_hash_calc(whole[0], block, block.length), "cr_hash_calc");
        byte[] d2 = new byte[32];
        eq(0, Zarn4.cr_hash_return(whole[0], d2, dl), "cr_hash_return");
        check(Arrays.equals(d1, d2), "a duplicated hash goes on where the original was");
        for (long x : new long[] {h[0], copy[0], whole[0]}) {
            eq(0, Zarn4.cr_hash_close(x), "cr_hash_close");
        }

        eq(0, Zarn4.cr_pkey_close(found[0]), "cr_pkey_close");
        eq(0, Zarn4.cr_pkey_close(first[0]), "cr_pkey_close");
        eq(0, Zarn4.cr_pkey_close(otherPub[0]), "cr_pkey_close");
        eq(0, Zarn4.cr_pkey_close(generated[0]), "cr_pkey_close");
        eq(0, Zarn4.cr_pkbase_close(pkbase[0]), "cr_pkbase_close");
        eq(0, Zarn4.cr_elgkey_close(context, key[0]), "cr_elgkey_close");
        eq(0, Zarn4.cr_elgkey_close(context, other[0]), "cr_elgkey_close");
        eq(0, Zarn4.cr_uninit(context), "cr_uninit");
    }

    public static void main(String[] args) throws IOException {
        System.load(args[0]);
        String bin = args[1];
        Files.createDirectories(Paths.get(args[2]));
        String work = Files.createTempDirectory(Paths.get(args[2]), "run").toString();
        switch (args[4]) {
            case "natives": natives(bin); break;
            case "edges": edges(bin, work, args[3]); break;
            case "end-to-end": endToEnd(bin, work); break;
            default: check(false, "no group " + args[4]);
        }
        System.out.println(failures == 0 ? "passed" : failures + " checks failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
