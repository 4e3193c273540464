import java.nio.file.Files;
import java.nio.file.Paths;
import torvex.Zarn4;

/**
 * A Java program over the crypto core: the GOST R 34.11-94 hash of a file
 * and what a certificate says its key may be used for.
 * usage: HashAndUsage <core library> <file> <certificate (DER)>
 */
public final class HashAndUsage {
    private HashAndUsage() {}

    private static void check(int result, String what) {
        if (result != 0) {
            System.err.println(what + " failed: " + result);
            System.exit(1);
        }
    }

    public static void main(String[] args) throws Exception {
        System.load(Paths.get(args[0]).toAbsolutePath().toString());

        byte[] data = Files.readAllBytes(Paths.get(args[1]));
        long[] hash = {0};
        check(Zarn4.cr_hash_open(hash), "cr_hash_open");
        check(Zarn4.cr_hash_calc(hash[0], data, data.length), "cr_hash_calc");
        byte[] digest = new byte[32];
        int[] size = {0};
        check(Zarn4.cr_hash_return(hash[0], digest, size), "cr_hash_return");
        check(Zarn4.cr_hash_close(hash[0]), "cr_hash_close");
        StringBuilder hex = new StringBuilder();
        for (byte b : digest) {
            hex.append(String.format("%02x", b));
        }
        System.out.println("GOST R 34.11-94 of " + args[1] + " (" + data.length + " bytes):");
        System.out.println("  " + hex);

        int[] flags = {0};
        long[] context = {0};
        check(Zarn4.cr_init(0, "", "", "", null, null, flags, context), "cr_init");
        byte[] certificate = Files.readAllBytes(Paths.get(args[2]));
        StringBuffer subject = new StringBuffer();
        StringBuffer issuer = new StringBuffer();
        StringBuffer policies = new StringBuffer();
        check(Zarn4.cr_get_cert_usage_info(context[0], certificate, certificate.length, subject, issuer, policies),
              "cr_get_cert_usage_info");
        System.out.println("Certificate " + args[2] + ":");
        System.out.println("  subject's signature tool:\n    " + subject.toString().replace("\n", "\n    "));
        System.out.println("  issuer's signature tools:\n    " + issuer.toString().replace("\n", "\n    "));
        System.out.println("  policies:\n    " + policies.toString().replace("\n", "\n    "));
        check(Zarn4.cr_uninit(context[0]), "cr_uninit");
    }
}
